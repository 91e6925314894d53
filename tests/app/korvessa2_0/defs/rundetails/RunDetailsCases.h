#pragma once
#include <gtest/gtest.h>

#include <string>

// Parameter: "sqlite" or "mariadb".
class RunDetailsCases : public ::testing::TestWithParam<std::string> { };
