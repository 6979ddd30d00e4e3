# Makes the Windows zip as a release does, into a scratch directory, and checks what it holds: the
# stripped descfix.exe, its manual DESCFIX.TXT and LICENSE.TXT, both with CR LF line ends as
# Windows' editors show them, and nothing else; the manual written for Windows.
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
if(NOT contents STREQUAL "DESCFIX.TXT;LICENSE.TXT;descfix.exe")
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
foreach(text DESCFIX.TXT LICENSE.TXT)
  read_bytes(${SCRATCH}/unpacked/${text} bytes)
  string(REPLACE " 0d 0a" "" withoutLineEnds "${bytes}")
  if(NOT bytes MATCHES " 0d 0a $" OR withoutLineEnds MATCHES " 0[ad] ")
    message(FATAL_ERROR "the zip's ${text} has a line end other than CR LF")
  endif()
endforeach()

# The manual is plain text in lines that fit a console, with no word broken over two lines;
# it says what a Windows sysop needs (installing, the minimum Windows, a batch file, the Task
# Scheduler's folder, PowerShell) and nothing of Linux: no Linux path, no manual page.
read_bytes(${SCRATCH}/unpacked/DESCFIX.TXT bytes)
if(bytes MATCHES " 08 ")
  message(FATAL_ERROR "DESCFIX.TXT is overstruck for bold or underlined words")
endif()
file(STRINGS ${SCRATCH}/unpacked/DESCFIX.TXT lines)
foreach(line IN LISTS lines)
  string(LENGTH "${line}" length)
  if(length GREATER 79)
    message(FATAL_ERROR "DESCFIX.TXT has a line longer than 79 characters: ${line}")
  endif()
  if(line MATCHES "[A-Za-z]-\r?$")
    message(FATAL_ERROR "DESCFIX.TXT breaks a word over two lines: ${line}")
  endif()
endforeach()
file(READ ${SCRATCH}/unpacked/DESCFIX.TXT manual)
foreach(wanted "^DESCFIX ${VERSION} for Windows " "\nINSTALLING\r?\n" "Windows 7 or later"
               "DESCFIX \[/CHECK\] \[/Q \| /V\] \[/K\] \[/FILES:file\] list\.\.\."
               "\nERRORLEVEL\r?\n" "if errorlevel 2 " "[$]LASTEXITCODE" "\"Start in\""
               "LICENSE\.TXT")
  if(NOT manual MATCHES "${wanted}")
    message(FATAL_ERROR "DESCFIX.TXT has nothing that matches ${wanted}")
  endif()
endforeach()
foreach(linux "/srv" "/usr" "/etc" "/home" "/dev/" "/tmp" "cron" "SIGTERM" "descfix\(1\)"
              "README" "\| less" "btrfs")
  if(manual MATCHES "${linux}")
    message(FATAL_ERROR "DESCFIX.TXT speaks of Linux: ${linux}")
  endif()
endforeach()
