/*
 * Runs every RunHistoryCases test with the parameter "sqlite".
 */
#include "RunHistoryCases.h"

INSTANTIATE_TEST_SUITE_P(Sqlite, RunHistoryCases, ::testing::Values("sqlite"));
