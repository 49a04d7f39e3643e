# qn_add_messim_test(NAME SCRIPT file SOURCES ... [LIBS ...] [TIMEOUT s])
# A gtest executable run beside a fresh MES simulator (run_with_messim.py);
# under a Windows preset the executable runs through Wine.
find_program(QN_PYTHON3 python3 REQUIRED)
set(QN_MESSIM_DIR ${CMAKE_CURRENT_LIST_DIR})

function(qn_add_messim_test name)
  cmake_parse_arguments(T "" "SCRIPT;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${QN_GTEST_LIBS} ${QN_GTEST_MAIN})
  target_include_directories(${name} PRIVATE ${QN_MESSIM_DIR})
  add_test(NAME ${name}
           COMMAND ${QN_PYTHON3} ${QN_MESSIM_DIR}/run_with_messim.py --script ${T_SCRIPT} --
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
