#pragma once
#include <gtest/gtest.h>

#include <string>

// Parameter: "sqlite" or "mariadb".
class RunHistoryCases : public ::testing::TestWithParam<std::string> { };
