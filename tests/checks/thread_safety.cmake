# Passes when clang's thread-safety analysis refuses unguarded_access.cpp
# for both of its faults, so the annotations are known to be checked.
execute_process(
  COMMAND ${CLANG} -std=c++20 -fsyntax-only -Wthread-safety -Werror -I${SOURCE_DIR}/core -I${SOURCE_DIR}
          ${CMAKE_CURRENT_LIST_DIR}/unguarded_access.cpp
  RESULT_VARIABLE result ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "an unguarded access compiled")
endif()
foreach(expected "requires holding mutex 'interp.m_requestLock'" "requires holding role 'g_receiveThread'")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no \"${expected}\" in:\n${output}")
  endif()
endforeach()
