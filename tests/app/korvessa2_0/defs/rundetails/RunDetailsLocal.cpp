/*
 * Runs every RunDetailsCases test against an SQLite repository.
 */
#include "RunDetailsCases.h"

INSTANTIATE_TEST_SUITE_P(Sqlite, RunDetailsCases, ::testing::Values("sqlite"));
