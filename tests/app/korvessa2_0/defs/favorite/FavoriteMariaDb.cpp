/*
 * Runs every FavoriteCases test once with the mariadb repository parameter.
 */
#include "FavoriteCases.h"

INSTANTIATE_TEST_SUITE_P(MariaDb, FavoriteCases, ::testing::Values("mariadb"));
