/*
 * Runs every ProfileCases and DefaultProfileCases test against MariaDB.
 */
#include "ProfileCases.h"

INSTANTIATE_TEST_SUITE_P(MariaDb, ProfileCases, ::testing::Values("mariadb"));
INSTANTIATE_TEST_SUITE_P(MariaDb, DefaultProfileCases, ::testing::Values("mariadb"));
