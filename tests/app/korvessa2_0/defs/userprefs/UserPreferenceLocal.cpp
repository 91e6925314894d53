/*
 * Runs every UserPreferenceCases test against the sqlite repository.
 */
#include "UserPreferenceCases.h"

INSTANTIATE_TEST_SUITE_P(Sqlite, UserPreferenceCases, ::testing::Values("sqlite"));
