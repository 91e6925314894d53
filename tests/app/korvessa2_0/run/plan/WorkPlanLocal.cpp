/*
 * Runs each PlanCases parameterized test once, with parameter "sqlite".
 */
#include "PlanFixture.h"

INSTANTIATE_TEST_SUITE_P(Sqlite, PlanCases, ::testing::Values("sqlite"));
