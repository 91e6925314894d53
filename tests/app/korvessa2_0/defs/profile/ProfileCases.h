#pragma once
#include <gtest/gtest.h>

#include <string>

// The two lines of a failed default-profile load.
inline const char* const kNotFound = "Could not load default profile because it was not found in the repository.";
inline const char* const kBroken =
    "Could not load default profile because connection errors occurred while connecting to the "
    "repository.";

// Parameter: "sqlite" or "mariadb".
class ProfileCases : public ::testing::TestWithParam<std::string> { };
class DefaultProfileCases : public ::testing::TestWithParam<std::string> { };
