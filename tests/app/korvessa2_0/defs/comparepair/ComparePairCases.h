#pragma once
#include <gtest/gtest.h>

#include <string>

// Parameter: "sqlite" or "mariadb".
class ComparePairCases : public ::testing::TestWithParam<std::string> { };
