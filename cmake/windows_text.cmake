# Makes a text for the Windows zip, with the CR LF line ends that every Windows editor shows:
# the manual page rendered as plain text (PAGE, through GROFF), or a text file copied (SOURCE).
#   cmake -DGROFF=groff -DPAGE=descfix.1 -DOUTPUT=DESCFIX.TXT -P windows_text.cmake
#   cmake -DSOURCE=LICENSE -DOUTPUT=LICENSE -P windows_text.cmake
if(DEFINED PAGE)
  # -P-cbou: neither overstrikes for bold and underline nor escape sequences, only the letters.
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${PAGE} OUTPUT_VARIABLE text
                  ERROR_VARIABLE warnings RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff could not render ${PAGE}: ${status} ${warnings}")
  endif()
else()
  file(READ ${SOURCE} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
