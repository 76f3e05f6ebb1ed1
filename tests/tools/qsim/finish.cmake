# A level's committed finishing recording, replayed by qsim with the game's avatar, brings the
# avatar home: the replay prints a "home" line, and no respawn on the way.
execute_process(COMMAND "${QSIM}" "${LEVEL}" --replay "${RECORDING}" OUTPUT_VARIABLE out ERROR_VARIABLE err
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qsim failed (${rc}): ${err}")
endif()
if(NOT out MATCHES "(^|\n)home +[0-9]+\n")
  message(FATAL_ERROR "the recording does not bring the avatar home:\n${out}")
endif()
if(out MATCHES "respawn")
  message(FATAL_ERROR "the recording dies on the way:\n${out}")
endif()
message(STATUS "${out}")
