#pragma once
#include <gtest/gtest.h>

#include <string>

// Parameter: "sqlite" or "mariadb".
class FavoriteCases : public ::testing::TestWithParam<std::string> { };
