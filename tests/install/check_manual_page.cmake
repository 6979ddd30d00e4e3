# The manual page renders without a single groff warning.
find_program(GROFF groff)
if(NOT GROFF)
  message("groff is not installed (package groff-base): the manual page is not checked")
  return()
endif()
execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${PAGE} ERROR_VARIABLE warnings
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff: ${warnings}")
endif()
# Plain text, without the overstriking that marks bold and underlined words.
execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou ${PAGE} OUTPUT_VARIABLE text)
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" DIAGNOSTICS EXAMPLES)
  if(NOT text MATCHES "\n${section}\n")
    message(FATAL_ERROR "the manual page has no ${section} section")
  endif()
endforeach()
