# qn_add_fuzz(NAME name SOURCES ... [LIBS ...] [INCLUDES ...] [QUIET] [SEED_DIRS ...]
#             [SEED_SOURCES ... [SEED_LIBS ...] [SEED_ARGS ...]])
# One fuzz target: a source that defines LLVMFuzzerTestOneInput (and, if it
# needs one, LLVMFuzzerInitialize). Its inputs live beside it:
#   corpus/<name>/  seeds, from the component's own fixtures (required)
#   repro/<name>/   minimised reproducers of every finding (optional)
# QUIET: the code under test writes to standard output or error (status
# lines, diagnostics); make fuzz discards that (libFuzzer's -close_fd_mask),
# keeping the fuzzer's and the sanitizers' reports. Targets that capture
# their own standard output must not be QUIET.
# SEED_DIRS adds fixture folders of the component's tests as they stand.
# Seeds too large to commit (packed packages, chunk images) come from a seed
# maker: SEED_SOURCES build <name>_seeds, run at build time as
# `<name>_seeds DIR SEED_ARGS...`, which writes its seeds into DIR
# (build tree: <target dir>/seeds/<name>/).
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

# Builds <name>_seeds and the target <name>_seed_files that runs it into
# `dir`; the caller makes its target depend on it.
function(_qn_fuzz_seed_maker name dir sources libs args)
  add_executable(${name}_seeds ${sources})
  target_link_libraries(${name}_seeds PRIVATE ${libs})
  set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/seeds/${name}.stamp)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${name}_seeds ${dir} ${args}
    COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
    DEPENDS ${name}_seeds
    COMMENT "Seeds of ${name}")
  add_custom_target(${name}_seed_files DEPENDS ${_stamp})
endfunction()

function(qn_add_fuzz)
  cmake_parse_arguments(F "QUIET" "NAME" "SOURCES;LIBS;INCLUDES;SEED_DIRS;SEED_SOURCES;SEED_LIBS;SEED_ARGS" ${ARGN})
  if(NOT F_NAME OR NOT F_SOURCES)
    message(FATAL_ERROR "qn_add_fuzz: NAME and SOURCES are required")
  endif()
  set(_corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME})
  set(_repro ${CMAKE_CURRENT_SOURCE_DIR}/repro/${F_NAME})
  set(_extra "")
  foreach(_dir ${F_SEED_DIRS})
    get_filename_component(_dir ${_dir} ABSOLUTE)
    if(NOT IS_DIRECTORY ${_dir})
      message(FATAL_ERROR "fuzz target ${F_NAME}: no seed folder ${_dir}")
    endif()
    list(APPEND _extra ${_dir})
  endforeach()
  if(NOT IS_DIRECTORY ${_corpus})
    message(FATAL_ERROR "fuzz target ${F_NAME}: no seed corpus at ${_corpus}")
  endif()
  if(NOT QN_FUZZ AND NOT (QN_SANITIZE AND NOT WIN32))
    return()
  endif()
  if(F_SEED_SOURCES)
    set(_made ${CMAKE_CURRENT_BINARY_DIR}/seeds/${F_NAME})
    _qn_fuzz_seed_maker(${F_NAME} ${_made} "${F_SEED_SOURCES}" "${F_SEED_LIBS}" "${F_SEED_ARGS}")
    list(APPEND _extra ${_made})
  endif()
  if(QN_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_include_directories(${F_NAME} PRIVATE ${F_INCLUDES})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_all ${F_NAME})
    if(F_SEED_SOURCES)
      add_dependencies(fuzz_all ${F_NAME}_seed_files)
    endif()
    # name <tab> executable <tab> seeds <tab> reproducers <tab> further seed
    # folders, separated by blanks <tab> libFuzzer options of the target
    list(JOIN _extra " " _extra_text)
    set(_options "")
    if(F_QUIET)
      set(_options "-close_fd_mask=3")
    endif()
    set_property(GLOBAL APPEND_STRING PROPERTY QN_FUZZ_MANIFEST
      "${F_NAME}\t$<TARGET_FILE:${F_NAME}>\t${_corpus}\t${_repro}\t${_extra_text}\t${_options}\n")
  else()
    add_executable(${F_NAME}_replay ${F_SOURCES})
    target_link_libraries(${F_NAME}_replay PRIVATE ${F_LIBS} qn_fuzz_replay_main)
    target_include_directories(${F_NAME}_replay PRIVATE ${F_INCLUDES})
    if(F_SEED_SOURCES)
      add_dependencies(${F_NAME}_replay ${F_NAME}_seed_files)
    endif()
    add_test(NAME ${F_NAME}_replay COMMAND ${F_NAME}_replay ${_corpus} ${_repro} ${_extra})
    set_tests_properties(${F_NAME}_replay PROPERTIES LABELS fuzz-replay TIMEOUT 300)
  endif()
endfunction()
