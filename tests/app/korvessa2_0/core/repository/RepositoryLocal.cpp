/*
 * Runs every RepositoryCases test against the embedded SQLite repository.
 */
#include "RepositoryCases.h"

INSTANTIATE_TEST_SUITE_P(Sqlite, RepositoryCases, ::testing::Values("sqlite"));
