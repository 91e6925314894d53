/*
 * Runs every ComparePairCases test once against the mariadb repository.
 */
#include "ComparePairCases.h"

INSTANTIATE_TEST_SUITE_P(MariaDb, ComparePairCases, ::testing::Values("mariadb"));
