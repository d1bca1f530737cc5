# Runs a fuzz target over its seed inputs only (-runs=0) and fails unless libFuzzer
# reports at least MIN_COV covered edges: a target whose libraries carry no coverage
# counters sees only its own few lines and is searching blind.
#   cmake -DTARGET=<program> -DSEEDS=<folder> -DMIN_COV=<n> -P coverage_check.cmake
execute_process(COMMAND ${TARGET} -runs=0 ${SEEDS} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${TARGET} failed on its seeds (${code}):\n${err}")
endif()
string(REGEX MATCH "INITED cov: ([0-9]+)" found "${err}")
if(NOT found)
  message(FATAL_ERROR "${TARGET} printed no coverage figure:\n${err}")
endif()
set(cov ${CMAKE_MATCH_1})
if(cov LESS MIN_COV)
  message(FATAL_ERROR "${TARGET} covers ${cov} edges on its seeds, fewer than ${MIN_COV}: its libraries are not instrumented")
endif()
message(STATUS "${TARGET} covers ${cov} edges on its seeds")
