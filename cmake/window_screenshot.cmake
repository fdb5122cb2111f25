# Runs the client under a virtual display, writes a screenshot and checks it. SHOT names the
# scene: boot (a fresh data directory, the privacy panel) or menu (clicked through to it), ...
# A check file's line "against OTHER" first takes the picture OTHER's script leads to (from a
# data directory of its own), for the "differs" checks against it.
file(REMOVE_RECURSE ${WORK})
set(ENV{LIBGL_ALWAYS_SOFTWARE} 1)
set(ENV{SDL_AUDIODRIVER} dummy)
# The loading shot needs a bake: an empty navigation cache of its own. The others share the
# user's, as every run does.
if(SHOT STREQUAL "loading")
  set(ENV{XDG_CACHE_HOME} ${WORK}/cache)
endif()
# For sanitizer builds: leaks of system libraries the window pulls in are not ours.
set(ENV{LSAN_OPTIONS} "suppressions=${CMAKE_CURRENT_LIST_DIR}/window_lsan.supp:print_suppressions=0")
# Comment lines start with "# "; colour lines start with "#rrggbb".
file(STRINGS ${SCRIPTS}/${SHOT}.check check_lines REGEX "^([^#]|#[0-9a-fA-F])")
list(GET check_lines 0 after)
list(SUBLIST check_lines 1 -1 regions)

function(take_shot name png)
  file(MAKE_DIRECTORY ${WORK}/${name}/data ${WORK}/${name}/config)
  set(ENV{XDG_CONFIG_HOME} ${WORK}/${name}/config)
  set(args --data-dir ${WORK}/${name}/data --content ${CONTENT} --resolution 1280x720 --windowed)
  if(EXISTS ${SCRIPTS}/${name}.txt)
    list(APPEND args --script ${SCRIPTS}/${name}.txt)
  endif()
  execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/virtual_display.sh
      ${EXE} ${args} --screenshot-after ${after} ${png}
    RESULT_VARIABLE rc)
  if(rc EQUAL 125)
    message(FATAL_ERROR "no virtual display for ${name} (see above)")
  elseif(NOT rc EQUAL 0)
    message(FATAL_ERROR "the client failed under the virtual display (exit ${rc}) for ${name}")
  endif()
endfunction()

set(check_args)
foreach(line ${regions})
  separate_arguments(parts UNIX_COMMAND "${line}")
  list(GET parts 0 first)
  if(first STREQUAL "against")
    list(GET parts 1 other)
    take_shot(${other} ${WORK}/${other}.png)
    list(PREPEND check_args --against ${WORK}/${other}.png)
  else()
    list(APPEND check_args ${parts})
  endif()
endforeach()
set(png ${WORK}/${SHOT}.png)
take_shot(${SHOT} ${png})
execute_process(COMMAND ${CHECK} ${png} ${check_args} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the screenshot ${png} does not show what it should")
endif()
