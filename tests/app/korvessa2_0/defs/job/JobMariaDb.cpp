#include "JobCases.h"

INSTANTIATE_TEST_SUITE_P(MariaDb, JobCases, ::testing::Values("mariadb"));
