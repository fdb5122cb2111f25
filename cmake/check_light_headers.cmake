# Fails when a header includes the JSON library, the JSON reader or the logging library (spdlog,
# fmt): most files include the runtime's headers, and these compile slowly, so only the .cpp
# files that read JSON or format log lines include them (headers use <nlohmann/json_fwd.hpp>,
# and platform/base/log.h for the log's lines). Run with -DSRC=<src dir>.
set(failures "")
file(GLOB_RECURSE headers "${SRC}/*.h")
foreach(path ${headers})
  file(RELATIVE_PATH rel "${SRC}" "${path}")
  if(rel STREQUAL "platform/base/json_read.h")
    continue()  # the reader itself, for the .cpp files that parse JSON
  endif()
  file(STRINGS "${path}" lines REGEX "^#include [<\"](nlohmann/json\\.hpp|(platform/base/)?json_read\\.h)[>\"]")
  foreach(line ${lines})
    list(APPEND failures "${rel}: ${line} (include it in the .cpp file, and <nlohmann/json_fwd.hpp> in headers)")
  endforeach()
  file(STRINGS "${path}" lines REGEX "^#include [<\"](spdlog|fmt)/")
  foreach(line ${lines})
    list(APPEND failures "${rel}: ${line} (include it in the .cpp file that logs or formats)")
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "headers that pull in JSON or the logging library:\n  ${text}")
endif()
