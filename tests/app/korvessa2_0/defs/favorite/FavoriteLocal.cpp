/*
 * Runs every FavoriteCases test once with the sqlite repository parameter.
 */
#include "FavoriteCases.h"

INSTANTIATE_TEST_SUITE_P(Sqlite, FavoriteCases, ::testing::Values("sqlite"));
