#pragma once
#include <gtest/gtest.h>

#include <string>

// Parameter: "sqlite" or "mariadb".
class UserPreferenceCases : public ::testing::TestWithParam<std::string> { };
