# Every header compiles on its own: with PRAIRIE_CHECK_HEADERS=ON (CI builds it without the
# precompiled header, scripts/test.sh --builds), prairie_check_headers(TARGET DIR FILES...)
# makes an object library of one generated file a header that includes only that header, so a
# header that leans on what its includer happened to include first fails to compile. The
# objects are never linked. The library takes its include paths and definitions from what is
# linked to it afterwards.
option(PRAIRIE_CHECK_HEADERS "Compile each header on its own (see cmake/header_checks.cmake)" OFF)

function(prairie_check_headers target dir)
  set(checks "")
  foreach(header IN LISTS ARGN)
    file(RELATIVE_PATH rel "${dir}" "${header}")
    string(MAKE_C_IDENTIFIER "${rel}" id)
    set(check "${CMAKE_BINARY_DIR}/header_checks/${target}/${id}.cpp")
    file(CONFIGURE OUTPUT "${check}" CONTENT "#include \"${rel}\"\n" @ONLY)
    list(APPEND checks "${check}")
  endforeach()
  add_library(${target} OBJECT ${checks})
  target_include_directories(${target} PRIVATE "${dir}")
endfunction()
