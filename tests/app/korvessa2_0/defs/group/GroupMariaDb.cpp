/*
 * Runs every GroupCases test against a fresh MariaDB repository.
 */
#include "GroupCases.h"

INSTANTIATE_TEST_SUITE_P(MariaDb, GroupCases, ::testing::Values("mariadb"));
