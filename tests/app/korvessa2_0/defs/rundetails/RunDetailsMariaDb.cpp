/*
 * Runs every RunDetailsCases test against a MariaDB repository.
 */
#include "RunDetailsCases.h"

INSTANTIATE_TEST_SUITE_P(MariaDb, RunDetailsCases, ::testing::Values("mariadb"));
