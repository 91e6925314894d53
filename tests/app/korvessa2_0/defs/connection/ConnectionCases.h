#pragma once
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"

// Parameter: "sqlite" or "mariadb". Each test gets a connection key file of
// its own in a temporary folder that is removed afterwards.
class ConnectionCases : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;
    TempDir folder_{"korv-connection-key"};
};
