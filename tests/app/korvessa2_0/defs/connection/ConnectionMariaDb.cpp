/*
 * Runs every ConnectionCases test once with the mariadb repository parameter.
 */
#include "ConnectionCases.h"

INSTANTIATE_TEST_SUITE_P(MariaDb, ConnectionCases, ::testing::Values("mariadb"));
