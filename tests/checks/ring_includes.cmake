# Fails when a file of an outer ring includes across the rings' rule:
#   services/ (record, export, serve, analysis) may include the core, the platform's
#     interfaces, each other and their libraries, never a front-end or Qt;
#   platform/ never includes a service or a front-end;
#   of the front-ends, only app/ includes Qt, and none includes app/ (desktop/ is
#     what both desktops share, without a toolkit; win32app/ is the Windows one).
# cmake -DSOURCE_DIR=... -P ring_includes.cmake
cmake_minimum_required(VERSION 3.25)
set(frontends app cli sim setup desktop win32app)
set(services record export serve analysis)

function(check_folder folder forbidden_folders)
  set(found "")
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source ${sources})
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    file(STRINGS ${source} includes REGEX "^#include")
    foreach(line ${includes})
      if(line MATCHES "^#include \"([a-z_]+)/")
        # The match is read after the if that made it, never in it.
        set(folder ${CMAKE_MATCH_1})
        if(folder IN_LIST forbidden_folders)
          list(APPEND found "${name}: ${line} crosses into ${folder}/")
        endif()
      elseif(line MATCHES "^#include <Q")
        list(APPEND found "${name}: ${line}: Qt outside app/")
      endif()
    endforeach()
  endforeach()
  set(bad ${found} PARENT_SCOPE)
endfunction()

check_folder(services "${frontends}")
set(all_bad ${bad})
check_folder(platform "${frontends};${services}")
list(APPEND all_bad ${bad})
foreach(frontend cli sim setup desktop win32app)
  check_folder(frontends/${frontend} "app")
  list(APPEND all_bad ${bad})
endforeach()
if(all_bad)
  string(REPLACE ";" "\n" text "${all_bad}")
  message(NOTICE "${text}")  # unwrapped, a line each
  message(FATAL_ERROR "includes that cross the rings")
endif()
