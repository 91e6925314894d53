#pragma once
#include <gtest/gtest.h>

#include <string>

// Parameter: "sqlite" or "mariadb".
class GroupCases : public ::testing::TestWithParam<std::string> { };
