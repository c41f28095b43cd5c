# Fails when a core source includes anything but a standard C++ header or a
# header of the core's own, or includes upward: the core's folders are
# layers, and a file may include only its own layer and those below it.
#   common      shared helpers
#   platform    the interfaces of the services the core calls
#   panes       the four text panes, the one path to the Comm err pane
#   data        blocks, decoding, the DTC monitor, the log files
#   protocol    frames and the interpreter
#   link        the port's state, reads and the receive thread
#   view        the view: framing, panel, commands, the view's side of the link
#   session     one session of the tool, as the front-ends make it
#   res         the resource tables: menus, strings, dialog templates
# The layers are the folders of core/; the platform's interfaces are
# platform/*.h.
set(layers common platform panes data protocol link view session res)
set(allowed algorithm array atomic chrono cmath condition_variable cstdarg cstddef cstdint cstdio cstdlib cstring ctime functional initializer_list
    limits map memory mutex optional span stdexcept string string_view system_error thread utility vector deque)

set(bad "")
foreach(layer ${layers})
  list(FIND layers ${layer} rank)
  if(layer STREQUAL "platform")
    # The platform's interfaces belong to the core; its implementations do not.
    file(GLOB sources ${SOURCE_DIR}/platform/*.h)
  else()
    file(GLOB_RECURSE sources ${SOURCE_DIR}/core/${layer}/*.h ${SOURCE_DIR}/core/${layer}/*.cpp)
  endif()
  foreach(source ${sources})
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    file(STRINGS ${source} includes REGEX "^#include")
    foreach(line ${includes})
      if(line MATCHES "^#include <([^>]+)>")
        list(FIND allowed "${CMAKE_MATCH_1}" found)
        if(found EQUAL -1)
          list(APPEND bad "${name}: ${line} is not a standard C++ header")
        endif()
      elseif(line MATCHES "^#include \"([a-z_]+)/[^/\"]+\"")
        list(FIND layers "${CMAKE_MATCH_1}" included)
        if(included EQUAL -1)
          list(APPEND bad "${name}: ${line} is outside the core")
        elseif(included GREATER rank)
          list(APPEND bad "${name}: ${line} includes upward (${layer} is below ${CMAKE_MATCH_1})")
        endif()
      else()
        list(APPEND bad "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  string(REPLACE ";" "\n" text "${bad}")
  message(FATAL_ERROR "core includes that break its rules:\n${text}")
endif()
