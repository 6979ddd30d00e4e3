# descfix loads the C library and nothing else: a single use of the C++ run-time library in the
# program would make every run load libstdc++ again, which is a sixth of a short run.
execute_process(COMMAND ${READELF} --dynamic ${PROGRAM} OUTPUT_VARIABLE dynamic
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" entries "${dynamic}")
string(REGEX REPLACE "Shared library: \\[([^]]*)\\]" "\\1" needed "${entries}")
if(NOT needed STREQUAL "libc.so.6")
  string(REPLACE ";" ", " needed "${needed}")
  message(FATAL_ERROR "${PROGRAM} needs ${needed}; it should need libc.so.6 alone")
endif()
