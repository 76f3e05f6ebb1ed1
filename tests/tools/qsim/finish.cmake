# A level's committed finishing recording, replayed by qsim with the game's avatar, reaches the
# level's end: the replay prints an "end" line.
execute_process(COMMAND "${QSIM}" "${LEVEL}" --replay "${RECORDING}" OUTPUT_VARIABLE out ERROR_VARIABLE err
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qsim failed (${rc}): ${err}")
endif()
if(NOT out MATCHES "\nend +[0-9]+\n" AND NOT out MATCHES "^end +[0-9]+\n")
  message(FATAL_ERROR "the recording does not reach the level's end:\n${out}")
endif()
if(out MATCHES "respawn")
  message(FATAL_ERROR "the recording dies on the way:\n${out}")
endif()
message(STATUS "${out}")
