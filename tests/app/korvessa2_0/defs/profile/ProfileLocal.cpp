/*
 * Runs every ProfileCases and DefaultProfileCases test against SQLite.
 */
#include "ProfileCases.h"

INSTANTIATE_TEST_SUITE_P(Sqlite, ProfileCases, ::testing::Values("sqlite"));
INSTANTIATE_TEST_SUITE_P(Sqlite, DefaultProfileCases, ::testing::Values("sqlite"));
