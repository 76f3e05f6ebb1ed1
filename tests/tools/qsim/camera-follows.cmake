# Runs qsim on a level with input that makes the avatar fly ahead, and fails unless the camera ends
# the ten seconds more than 24 m from its start, past what the kill line alone covers (it eases up
# to 2.4 m/s).
execute_process(COMMAND "${QSIM}" "${LEVEL}" --ticks 600 --input-seed 7 OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qsim failed (${rc}): ${out}")
endif()
if(NOT out MATCHES "   600 [0-9a-f]+ [0-9]+ (-?[0-9]+)\\.[0-9]+\n")
  message(FATAL_ERROR "no camera x at tick 600:\n${out}")
endif()
if(NOT CMAKE_MATCH_1 GREATER 24)
  message(FATAL_ERROR "the camera stayed behind the avatar (at ${CMAKE_MATCH_1} m):\n${out}")
endif()
message(STATUS "${out}")
