/*
 * Runs every GroupCases test against a fresh SQLite repository.
 */
#include "GroupCases.h"

INSTANTIATE_TEST_SUITE_P(Sqlite, GroupCases, ::testing::Values("sqlite"));
