# Plants a data folder whose level lists name level 7 in each mode list (with its file) and, in the
# story list, level 4242 (without one), and runs level-make --check-lists on it.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/levels")
file(WRITE "${WORK_DIR}/levels/level7.dat" "stands for a level\n")
set(list_with_gap [=[<?xml version="1.0" encoding="UTF-8"?>
<levels>
  <sp_levels>
    <pack id="0"><dawn><level id="7"/></dawn><day/><night><level id="4242"/></night></pack>
  </sp_levels>
  <coop_levels><pack id="0"><dawn><level id="7"/></dawn></pack></coop_levels>
  <mp_levels><pack id="2"><dawn><level id="7"/></dawn></pack></mp_levels>
  <menu_levels><pack id="0"><dawn><level id="7"/></dawn></pack></menu_levels>
</levels>
]=])

function(check expect_status what)
  execute_process(COMMAND "${LEVEL_MAKE}" --check-lists "${WORK_DIR}" RESULT_VARIABLE status
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL expect_status)
    message(FATAL_ERROR "${what}: status ${status}, expected ${expect_status}:\n${out}${err}")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

file(WRITE "${WORK_DIR}/levels_consoles.xml" "${list_with_gap}")
check(1 "a listed level without its file")
if(NOT err MATCHES "sp_levels names level 4242")
  message(FATAL_ERROR "the message does not name the missing level:\n${err}")
endif()
if(err MATCHES "level 7[^0-9]")
  message(FATAL_ERROR "a level with its file is reported:\n${err}")
endif()

file(WRITE "${WORK_DIR}/levels/level4242.dat" "stands for a level\n")
check(0 "every listed level with its file")

file(WRITE "${WORK_DIR}/levels_consoles.xml" "<levels><sp_levels>")
check(1 "a list that cannot be read")

file(REMOVE "${WORK_DIR}/levels_consoles.xml")
check(1 "no list")
