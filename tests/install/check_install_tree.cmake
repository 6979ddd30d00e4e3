# Installs the build into a fresh prefix as the README does, stripped, and checks what lands
# there: the program without its symbols and the documents, and not the lintian overrides, which
# are the Debian package's alone.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --strip
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
set(expected bin/descfix share/doc/descfix/README.md share/doc/descfix/changelog.gz
             share/doc/descfix/copyright share/man/man1/descfix.1.gz)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}; expected: ${expected}")
endif()

execute_process(COMMAND ${READELF} --section-headers ${PREFIX}/bin/descfix
                OUTPUT_VARIABLE sections RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT sections MATCHES "\\.text")
  message(FATAL_ERROR "readelf could not read the installed descfix: ${status}")
endif()
if(sections MATCHES "\\.symtab|\\.debug_")
  message(FATAL_ERROR "the installed descfix is not stripped")
endif()

# The first line is the version, as GNU programs give it; the copyright and license follow.
execute_process(COMMAND ${PREFIX}/bin/descfix --version OUTPUT_VARIABLE version
                RESULT_VARIABLE status)
string(REGEX MATCH "^[^\n]*\n" firstLine "${version}")
if(NOT status EQUAL 0 OR NOT firstLine STREQUAL "descfix ${VERSION}\n")
  message(FATAL_ERROR "the installed descfix answers '${version}' (status ${status})")
endif()

execute_process(COMMAND gzip -dc ${PREFIX}/share/man/man1/descfix.1.gz OUTPUT_VARIABLE page
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the manual page does not decompress: ${status}")
endif()
if(NOT page MATCHES "\"descfix ${VERSION}\"")
  message(FATAL_ERROR "the manual page does not carry version ${VERSION}")
endif()
