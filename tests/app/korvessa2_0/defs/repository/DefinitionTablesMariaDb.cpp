/*
 * Runs every DefinitionTablesCases test against a MariaDB repository.
 */
#include "DefinitionTablesCases.h"

INSTANTIATE_TEST_SUITE_P(MariaDb, DefinitionTablesCases, ::testing::Values("mariadb"));
