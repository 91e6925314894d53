# korv_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [LABELS quick|slow|mariadb ...])
# Builds one GoogleTest executable and registers each of its tests with CTest.
# Tests default to the "quick" label; "slow" marks tests that take seconds,
# "mariadb" those that need the server the test command starts. SERIAL runs
# the tests alone: they measure a server's response to floods of clients, which
# other tests running beside them would distort.
find_package(GTest REQUIRED)
include(GoogleTest)

# The time-out of a test with these labels, in seconds: many times what the
# test takes on a loaded machine, so that only a hang reaches it, and then the
# test fails with its name instead of stalling the run. The longest wins.
function(korv_test_timeout out)
  set(seconds 120)
  if("mariadb" IN_LIST ARGN)
    set(seconds 300)
  endif()
  if("slow" IN_LIST ARGN)
    set(seconds 900)
  endif()
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# korv_set_test_labels(test label ...): the labels of a test registered with
# add_test, and the time-out that goes with them.
function(korv_set_test_labels test)
  korv_test_timeout(seconds ${ARGN})
  set_tests_properties(${test} PROPERTIES LABELS "${ARGN}" TIMEOUT ${seconds})
endfunction()

function(korv_add_test)
  cmake_parse_arguments(T "SERIAL" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS quick)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} korv_test_support GTest::gtest GTest::gtest_main GTest::gmock
    Threads::Threads)
  set(serial FALSE)
  if(T_SERIAL)
    set(serial TRUE)
  endif()
  korv_test_timeout(seconds ${T_LABELS})
  gtest_discover_tests(${T_NAME}
    PROPERTIES RUN_SERIAL ${serial} TIMEOUT ${seconds}
    DISCOVERY_TIMEOUT 60)
  # The labels are set once the discovered tests are known: a list of several
  # given to gtest_discover_tests reaches them as its first label alone, and
  # pairs the properties after it wrongly. CTest includes this file after the
  # discovered tests, whose names it finds in <name>_TESTS.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake)
  file(WRITE ${labels_file}
    "if(DEFINED ${T_NAME}_TESTS)\n"
    "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()
