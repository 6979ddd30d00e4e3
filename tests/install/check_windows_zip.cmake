# Makes the Windows zip as a release does, into a scratch directory, and checks what it holds: the
# stripped descfix.exe, the manual as plain text and the license, both with CR LF line ends as
# Windows' editors show them, and nothing else.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/unpacked)
execute_process(COMMAND ${CPACK} -G ZIP --config ${BUILD_DIR}/CPackConfig.cmake -B ${SCRATCH}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack -G ZIP failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${SCRATCH}/descfix-${VERSION}-win64.zip
                WORKING_DIRECTORY ${SCRATCH}/unpacked RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the zip descfix-${VERSION}-win64.zip does not unpack: ${status}")
endif()

file(GLOB_RECURSE contents RELATIVE ${SCRATCH}/unpacked ${SCRATCH}/unpacked/*)
list(SORT contents)
if(NOT contents STREQUAL "DESCFIX.TXT;LICENSE;descfix.exe")
  message(FATAL_ERROR "the zip holds ${contents}")
endif()

execute_process(COMMAND ${OBJDUMP} -h ${SCRATCH}/unpacked/descfix.exe OUTPUT_VARIABLE sections
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT sections MATCHES "\\.text")
  message(FATAL_ERROR "objdump could not read the zip's descfix.exe")
endif()
if(sections MATCHES "\\.debug")
  message(FATAL_ERROR "the zip's descfix.exe is not stripped")
endif()

# file(READ) as text drops the CR of a CR LF: the bytes are read in hexadecimal, one a word.
function(read_bytes file result)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
  set(${result} " ${bytes}" PARENT_SCOPE)
endfunction()
foreach(text DESCFIX.TXT LICENSE)
  read_bytes(${SCRATCH}/unpacked/${text} bytes)
  string(REPLACE " 0d 0a" "" withoutLineEnds "${bytes}")
  if(NOT bytes MATCHES " 0d 0a $" OR withoutLineEnds MATCHES " 0[ad] ")
    message(FATAL_ERROR "the zip's ${text} has a line end other than CR LF")
  endif()
endforeach()

# The manual reads as the manual page does, in letters alone: no backspace of an overstrike.
read_bytes(${SCRATCH}/unpacked/DESCFIX.TXT bytes)
if(bytes MATCHES " 08 ")
  message(FATAL_ERROR "DESCFIX.TXT is overstruck for bold or underlined words")
endif()
file(READ ${SCRATCH}/unpacked/DESCFIX.TXT manual)
foreach(line "^DESCFIX\\(1\\) +User Commands +DESCFIX\\(1\\)\n" "\nNAME\n" "\nEXAMPLES\n"
             "\ndescfix ${VERSION} ")
  if(NOT manual MATCHES "${line}")
    message(FATAL_ERROR "DESCFIX.TXT has no line that matches ${line}")
  endif()
endforeach()
