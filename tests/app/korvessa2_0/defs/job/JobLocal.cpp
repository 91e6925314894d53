#include "JobCases.h"

INSTANTIATE_TEST_SUITE_P(Sqlite, JobCases, ::testing::Values("sqlite"));
