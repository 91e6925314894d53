/*
 * Runs every UserPreferenceCases test against the mariadb repository.
 */
#include "UserPreferenceCases.h"

INSTANTIATE_TEST_SUITE_P(MariaDb, UserPreferenceCases, ::testing::Values("mariadb"));
