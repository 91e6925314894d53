/*
 * Runs every DefinitionTablesCases test against an SQLite repository.
 */
#include "DefinitionTablesCases.h"

INSTANTIATE_TEST_SUITE_P(Sqlite, DefinitionTablesCases, ::testing::Values("sqlite"));
