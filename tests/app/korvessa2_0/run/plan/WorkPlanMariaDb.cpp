/*
 * Runs each PlanCases parameterized test once, with parameter "mariadb".
 */
#include "PlanFixture.h"

INSTANTIATE_TEST_SUITE_P(MariaDb, PlanCases, ::testing::Values("mariadb"));
