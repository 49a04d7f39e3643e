# qn_add_fuzz(NAME name SOURCES ... [LIBS ...])
# One fuzz target: a source that defines LLVMFuzzerTestOneInput (and, if it
# needs one, LLVMFuzzerInitialize). Its inputs live beside it:
#   corpus/<name>/  seeds, from the component's own fixtures (required)
#   repro/<name>/   minimised reproducers of every finding (optional)
# - fuzz preset (QN_FUZZ, clang): a libFuzzer executable, built by the
#   fuzz_all target and run by scripts/fuzz from the manifest fuzz-targets.txt;
# - sanitizer preset (QN_SANITIZE with g++): <name>_replay, a CTest that runs
#   every seed and reproducer through the target once;
# - other presets: nothing.
option(QN_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(QN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QN_FUZZ needs clang (the fuzz preset sets it)")
  endif()
  # Coverage for everything the targets link; the fuzzer's main only in them.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(fuzz_all)
  set_property(GLOBAL PROPERTY QN_FUZZ_MANIFEST "")
  function(_qn_write_fuzz_manifest)
    get_property(_lines GLOBAL PROPERTY QN_FUZZ_MANIFEST)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${_lines}")
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _qn_write_fuzz_manifest)
endif()

function(qn_add_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT F_NAME OR NOT F_SOURCES)
    message(FATAL_ERROR "qn_add_fuzz: NAME and SOURCES are required")
  endif()
  set(_corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME})
  set(_repro ${CMAKE_CURRENT_SOURCE_DIR}/repro/${F_NAME})
  if(NOT IS_DIRECTORY ${_corpus})
    message(FATAL_ERROR "fuzz target ${F_NAME}: no seed corpus at ${_corpus}")
  endif()
  if(QN_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_all ${F_NAME})
    # name <tab> executable <tab> seeds <tab> reproducers
    set_property(GLOBAL APPEND_STRING PROPERTY QN_FUZZ_MANIFEST
      "${F_NAME}\t$<TARGET_FILE:${F_NAME}>\t${_corpus}\t${_repro}\n")
  elseif(QN_SANITIZE AND NOT WIN32)
    add_executable(${F_NAME}_replay ${F_SOURCES})
    target_link_libraries(${F_NAME}_replay PRIVATE ${F_LIBS} qn_fuzz_replay_main)
    add_test(NAME ${F_NAME}_replay COMMAND ${F_NAME}_replay ${_corpus} ${_repro})
    set_tests_properties(${F_NAME}_replay PROPERTIES LABELS fuzz-replay TIMEOUT 300)
  endif()
endfunction()
