/*
 * Runs every ComparePairCases test once against the sqlite repository.
 */
#include "ComparePairCases.h"

INSTANTIATE_TEST_SUITE_P(Sqlite, ComparePairCases, ::testing::Values("sqlite"));
