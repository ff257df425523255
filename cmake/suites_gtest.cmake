# Registers one ctest test per GoogleTest suite of a test program, run with a --gtest_filter.
# A test program starts in a second or two under the sanitizers (relocations, the sanitizers'
# globals, the leak scan at exit): one process per suite instead of one per test saves most of that.
#
# Script mode, run after the program is linked:
#   cmake -DEXE=<program> -DOUT=<file> -DPREFIX=<area> -DTIMEOUT=<s> -P suites_gtest.cmake
# writes <file> with the add_test lines, which the test folder includes.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  # balcora_gtest_suites(target area timeout): called where the target is defined
  function(balcora_gtest_suites target area timeout)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen
              "${CMAKE_COMMAND}" "-DEXE=$<TARGET_FILE:${target}>" "-DOUT=${out}" "-DPREFIX=${area}"
              "-DTIMEOUT=${timeout}" -P "${PROJECT_SOURCE_DIR}/cmake/suites_gtest.cmake"
      BYPRODUCTS "${out}"
      VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${out}")
  endfunction()
  return()
endif()

execute_process(COMMAND "${EXE}" --gtest_list_tests OUTPUT_VARIABLE listing ERROR_VARIABLE erros
                RESULT_VARIABLE rc TIMEOUT 300)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${erros}")
endif()

string(REPLACE "\n" ";" linhas "${listing}")
set(suites)
set(suite "")
foreach(linha IN LISTS linhas)
  if(linha MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(conta_${suite} 0)
  elseif(suite AND linha MATCHES "^  [^ ]")
    math(EXPR conta_${suite} "${conta_${suite}} + 1")
  endif()
endforeach()

set(texto "")
foreach(s IN LISTS suites)
  # the whole suite gets its tests' time on a loaded machine, within bounds
  math(EXPR limite "${TIMEOUT} + 30 * ${conta_${s}}")
  if(limite GREATER 1800)
    set(limite 1800)
  endif()
  string(APPEND texto "add_test([==[${PREFIX}.${s}]==] [==[${EXE}]==] [==[--gtest_filter=${s}.*]==])\n"
         "set_tests_properties([==[${PREFIX}.${s}]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen "
         "TIMEOUT ${limite} LABELS ${PREFIX})\n")
endforeach()
file(WRITE "${OUT}" "${texto}")
