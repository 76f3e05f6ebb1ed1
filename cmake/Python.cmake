# The build runs Python for the sample data and for some tests. A version manager's shim in front of the
# interpreter (pyenv's, on the machines the suite runs on) costs about a second per start, and finding
# the interpreter starts it several times: the build runs the interpreter that the shim stands for, by
# its real path (scripts/test runs the build with a link to it in a folder of the run's own, which is
# gone when the run ends; a build folder that kept such a path finds the interpreter again).
if(NOT Python3_EXECUTABLE OR NOT EXISTS "${Python3_EXECUTABLE}")
  unset(Python3_EXECUTABLE CACHE)
  unset(QUILLOW_PYTHON_COMMAND CACHE)
  find_program(QUILLOW_PYTHON_COMMAND python3)
  if(QUILLOW_PYTHON_COMMAND)
    execute_process(COMMAND "${QUILLOW_PYTHON_COMMAND}" -c "import os, sys; print(os.path.realpath(sys.executable))"
      OUTPUT_VARIABLE python_path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE python_status)
    if(python_status EQUAL 0 AND EXISTS "${python_path}")
      set(Python3_EXECUTABLE "${python_path}" CACHE FILEPATH "The Python interpreter the build runs")
    endif()
  endif()
endif()
