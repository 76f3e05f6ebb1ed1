# Runs qsim twice on one level with the avatar killed at tick 100 and fails unless both runs print
# the same lines and the respawn comes once, when the wait of 120 ticks after the death is over.
foreach(run 1 2)
  execute_process(COMMAND "${QSIM}" "${LEVEL}" --ticks 300 --kill-at 100
    OUTPUT_VARIABLE out${run} RESULT_VARIABLE rc${run})
  if(NOT rc${run} EQUAL 0)
    message(FATAL_ERROR "qsim run ${run} failed (${rc${run}}): ${out${run}}")
  endif()
endforeach()
if(NOT out1 STREQUAL out2)
  message(FATAL_ERROR "the two runs differ:\n${out1}\n---\n${out2}")
endif()
string(REGEX MATCHALL "respawn[^\n]*" respawns "${out1}")
if(NOT respawns STREQUAL "respawn    221 checkpoint 0")
  message(FATAL_ERROR "expected one respawn at tick 221:\n${out1}")
endif()
message(STATUS "${out1}")
