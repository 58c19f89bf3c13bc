# Lists a GoogleTest program's tests after it is linked and writes the CTest
# cases that run them: one case per test suite, or per group of up to
# GROUP_SIZE tests of a larger suite. Each test program start costs time of
# its own (under the address sanitizer most of a second, for the relocations
# of the libraries it loads), so a case runs several tests in one process.
#
#   cmake -DTEST_TARGET=<name> -DTEST_EXECUTABLE=<path> -DTEST_EMULATOR=<list>
#         -DCTEST_FILE=<out> -DTIMEOUT=<seconds per test> -DGROUP_SIZE=<n>
#         -DDISCOVERY_TIMEOUT=<seconds> -DCPU_SLOTS=<n> -P VistraneTestGroups.cmake
#
# A case is named after its suite ("Suite", or "Suite#2" for the second group
# of a larger one) and runs its tests with --gtest_filter; DISABLED_ tests
# stay listed by GoogleTest and left out by it.

foreach(variable TEST_TARGET TEST_EXECUTABLE CTEST_FILE TIMEOUT GROUP_SIZE DISCOVERY_TIMEOUT CPU_SLOTS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "VistraneTestGroups.cmake needs -D${variable}=...")
  endif()
endforeach()

execute_process(
  COMMAND ${TEST_EMULATOR} "${TEST_EXECUTABLE}" --gtest_list_tests
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT ${DISCOVERY_TIMEOUT})
if(NOT result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${TEST_TARGET}: listing its tests failed (${result}):\n${output}\n${errors}")
endif()

# The listing's comments (a parameter's or a type's value) may hold any
# character, list separators and brackets included: only the names are kept.
string(REGEX REPLACE "[ \t]*#[^\n]*" "" output "${output}")
string(REPLACE ";" "" output "${output}")
string(REPLACE "\n" ";" lines "${output}")

set(suites)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(tests_${suite})
  elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
    list(APPEND "tests_${suite}" "${CMAKE_MATCH_1}")
  endif()
endforeach()

function(bracket out text)
  set(${out} "[==[${text}]==]" PARENT_SCOPE)
endfunction()

set(script "# Written by VistraneTestGroups.cmake from ${TEST_TARGET} --gtest_list_tests\n")
set(command_prefix "")
foreach(part IN LISTS TEST_EMULATOR)
  bracket(quoted "${part}")
  string(APPEND command_prefix " ${quoted}")
endforeach()
bracket(quoted "${TEST_EXECUTABLE}")
string(APPEND command_prefix " ${quoted}")

foreach(suite IN LISTS suites)
  set(tests)
  foreach(test IN LISTS tests_${suite})
    if(NOT suite MATCHES "(^|/)DISABLED_" AND NOT test MATCHES "^DISABLED_")
      list(APPEND tests "${test}")
    endif()
  endforeach()
  list(LENGTH tests count)
  if(count EQUAL 0)
    continue()
  endif()
  math(EXPR groups "(${count} + ${GROUP_SIZE} - 1) / ${GROUP_SIZE}")
  math(EXPR last_group "${groups} - 1")
  foreach(group RANGE ${last_group})
    math(EXPR first "${group} * ${GROUP_SIZE}")
    list(SUBLIST tests ${first} ${GROUP_SIZE} members)
    if(groups EQUAL 1)
      set(name "${suite}")
      set(filter "${suite}.*")
    else()
      math(EXPR number "${group} + 1")
      set(name "${suite}#${number}")
      list(TRANSFORM members PREPEND "${suite}.")
      string(JOIN ":" filter ${members})
    endif()
    list(LENGTH members size)
    math(EXPR timeout "${TIMEOUT} * ${size}")
    bracket(quoted_name "${name}")
    bracket(qualified_name "${TEST_TARGET}.${name}")
    bracket(quoted_filter "--gtest_filter=${filter}")
    # Suites of one name in two programs (each layer's PublicHeaders, say)
    # would be two cases of one name, and CTest gives a case's properties
    # to every case of its name: the case of a program read later is named
    # after its program as well.
    string(APPEND script "list(FIND VISTRANE_CTEST_CASES ${quoted_name} vistrane_found)\n")
    string(APPEND script "if(vistrane_found EQUAL -1)\n  set(vistrane_case ${quoted_name})\n")
    string(APPEND script "else()\n  set(vistrane_case ${qualified_name})\nendif()\n")
    string(APPEND script "list(APPEND VISTRANE_CTEST_CASES \"\${vistrane_case}\")\n")
    string(APPEND script "add_test(\"\${vistrane_case}\"${command_prefix} ${quoted_filter})\n")
    # Larger groups start first, so that the last ones to finish are short.
    string(APPEND script "set_tests_properties(\"\${vistrane_case}\" PROPERTIES TIMEOUT ${timeout} COST ${size}")
    string(APPEND script " LABELS ${TEST_TARGET} RESOURCE_GROUPS cpus:${CPU_SLOTS})\n")
  endforeach()
endforeach()

file(WRITE "${CTEST_FILE}" "${script}")
