# A build with tests that finds GoogleTest neither as a library nor as sources stops at configure
# time and names both packages, rather than build no test and let the test run pass over nothing.
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SCRATCH}
                        -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                        -DDESCFIX_GOOGLETEST_SOURCE=${SCRATCH}/no-googletest
                OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
file(REMOVE_RECURSE ${SCRATCH})
if(status EQUAL 0)
  message(FATAL_ERROR "a build without GoogleTest configured")
endif()
# CMake breaks a message's lines where it likes.
string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
foreach(package "package libgtest-dev" "package googletest" "-DBUILD_TESTING=OFF")
  if(NOT errors MATCHES "CMake Error at [^ ]+ \\(message\\): GoogleTest not found.*${package}")
    message(FATAL_ERROR "the configure error does not name ${package}: ${errors}")
  endif()
endforeach()
