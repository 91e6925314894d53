#pragma once
#include <gtest/gtest.h>

#include <string>

// Parameter: "sqlite" or "mariadb".
class JobCases : public ::testing::TestWithParam<std::string> { };
