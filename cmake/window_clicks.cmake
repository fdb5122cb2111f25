# Plays the client under a virtual display from a fresh data directory with SCRIPT, while a
# real pointer (moved and pressed in the X server) clicks each control the script locates.
# The script's own expectations end the run; then a headless run reads the saved progress
# back with the lines of AFTER.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data ${WORK}/config)
set(ENV{XDG_CONFIG_HOME} ${WORK}/config)
set(ENV{LIBGL_ALWAYS_SOFTWARE} 1)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{XDOTOOL} ${XDOTOOL})
set(ENV{LSAN_OPTIONS} "suppressions=${CMAKE_CURRENT_LIST_DIR}/window_lsan.supp:print_suppressions=0")
execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/virtual_display.sh
    sh ${CMAKE_CURRENT_LIST_DIR}/window_clicks.sh ${WORK}/transcript.txt
    ${EXE} --data-dir ${WORK}/data --content ${CONTENT} --resolution 1280x720 --windowed
    --script ${SCRIPT}
  RESULT_VARIABLE rc)
if(rc EQUAL 125)
  message(FATAL_ERROR "no virtual display for the clicks (see above)")
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "the client did not get through the clicks (exit ${rc})")
endif()
execute_process(COMMAND ${EXE} --headless --data-dir ${WORK}/data --content ${CONTENT} --script ${AFTER}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the progress made with the mouse was not saved (exit ${rc})")
endif()
