# Fails when a core source includes anything but a standard C++ header or a
# header of the project's own core.
set(allowed algorithm array atomic chrono cstdarg cstdint cstdio cstdlib cstring functional initializer_list
    memory mutex optional span string string_view system_error thread utility vector)
file(GLOB_RECURSE sources
  ${SOURCE_DIR}/common/*.h ${SOURCE_DIR}/common/*.cpp
  ${SOURCE_DIR}/protocol/*.h ${SOURCE_DIR}/protocol/*.cpp
  ${SOURCE_DIR}/data/*.h ${SOURCE_DIR}/data/*.cpp
  ${SOURCE_DIR}/link/*.h ${SOURCE_DIR}/link/*.cpp
  ${SOURCE_DIR}/panes/*.h ${SOURCE_DIR}/panes/*.cpp
  ${SOURCE_DIR}/view/*.h ${SOURCE_DIR}/view/*.cpp
  ${SOURCE_DIR}/session/*.h ${SOURCE_DIR}/session/*.cpp)
# The platform's interfaces belong to the core; its implementations do not.
file(GLOB interfaces ${SOURCE_DIR}/platform/*.h)
list(APPEND sources ${interfaces})
set(bad "")
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^#include")
  foreach(line ${includes})
    if(line MATCHES "^#include <([^>]+)>")
      list(FIND allowed "${CMAKE_MATCH_1}" found)
      if(found EQUAL -1)
        list(APPEND bad "${source}: ${line}")
      endif()
    elseif(line MATCHES "^#include \"(common|protocol|data|link|panes|view|session|platform)/[^/\"]+\"")
    else()
      list(APPEND bad "${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(bad)
  string(REPLACE ";" "\n" text "${bad}")
  message(FATAL_ERROR "core includes outside the standard library:\n${text}")
endif()
