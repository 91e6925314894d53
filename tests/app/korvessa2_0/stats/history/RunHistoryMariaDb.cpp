/*
 * Runs every RunHistoryCases test with the parameter "mariadb".
 */
#include "RunHistoryCases.h"

INSTANTIATE_TEST_SUITE_P(MariaDb, RunHistoryCases, ::testing::Values("mariadb"));
