# korv_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [LABELS quick|slow|mariadb ...])
# Builds one GoogleTest executable and registers each of its tests with CTest.
# Tests default to the "quick" label; "slow" marks tests that take seconds,
# "mariadb" those that need the server the test command starts. SERIAL runs
# the tests alone: they measure a server's response to floods of clients, which
# other tests running beside them would distort.
find_package(GTest REQUIRED)
include(GoogleTest)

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
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS "${T_LABELS}" RUN_SERIAL ${serial}
    DISCOVERY_TIMEOUT 60)
endfunction()
