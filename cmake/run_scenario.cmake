# Plays one scenario: a script file, or a folder of scripts run in name order as successive
# launches on one data directory. Starts from an empty data directory.
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
if(IS_DIRECTORY ${SCENARIO})
  file(GLOB scripts ${SCENARIO}/*.txt)
  list(SORT scripts)
else()
  set(scripts ${SCENARIO})
endif()
foreach(script ${scripts})
  message(STATUS "playing ${script}")
  execute_process(COMMAND ${EXE} --headless --data-dir ${DATA} --content ${CONTENT} --script ${script}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "scenario script ${script} failed (exit ${rc})")
  endif()
endforeach()
