/*
 * Runs every ConnectionCases test once with the sqlite repository parameter.
 */
#include "ConnectionCases.h"

INSTANTIATE_TEST_SUITE_P(Sqlite, ConnectionCases, ::testing::Values("sqlite"));
