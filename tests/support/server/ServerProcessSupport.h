#pragma once
// A fixture that lays out an installation root on a free port and runs the
// built server on it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "FileText.h"
#include "ServerRoot.h"
#include "TempDir.h"

class ServerProcessTest : public ::testing::Test {
protected:
    // Makes the root; extra options go to new-root (a MariaDB repository).
    void makeRoot(const std::vector<std::string>& extraOptions = {});
    // Starts the server on the root, as the service "t" when asService.
    std::unique_ptr<ChildRun> start(bool asService, const std::vector<std::string>& more = {});
    // True once the server logged that it started; false when it ended or the bound passed.
    static bool waitStarted(ChildRun& run, int timeoutMs = 30000);
    std::string root() const { return folder_.path() + "/root"; }
    std::string readRootFile(const std::string& relative) const;
    // The service password as a client sends it: password.txt less one line feed.
    std::string servicePassword() const;

    TempDir folder_{"korv-server"};
    int port_ = freePort();
};

bool contains(const std::string& text, const std::string& part);
