#pragma once
#include <gtest/gtest.h>

#include <string>

// Parameter: "sqlite" or "mariadb".
class RepositoryCases : public ::testing::TestWithParam<std::string> { };
