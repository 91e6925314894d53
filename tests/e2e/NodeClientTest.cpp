// A client on a second SOAP stack: node_client.js, written with the npm package
// "soap" from the WSDL, drives the built server (session, meta-session, group
// list, end of session). The package is installed into the test's temporary
// folder. Skipped, saying why, without node or npm or when the package cannot
// be installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "DefinitionServiceFixture.h"

namespace {

// The path of an executable found on PATH, or "" when there is none.
std::string onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

class NodeClientTest : public deftest::DefinitionServiceTest {
protected:
    void SetUp() override
    {
        node_ = onPath("node");
        const std::string npm = onPath("npm");
        if (node_.empty() || npm.empty())
            GTEST_SKIP() << "node or npm is not installed (Debian packages nodejs and npm)";
        // Into the test's own folder, which goes with the test; npm's cache
        // spares the download after the first run.
        const std::string prefix = folder_.path() + "/node";
        ChildResult installed = runChild(npm,
                                         {"install", "--prefer-offline", "--no-audit", "--no-fund", "--loglevel=error",
                                          "--prefix", prefix, "soap@" KORV_NODE_SOAP_VERSION},
                                         {}, 300000);
        if (installed.status != 0)
            GTEST_SKIP() << "the npm package soap could not be installed: " << installed.output;
        nodePath_ = "NODE_PATH=" + prefix + "/node_modules";
        DefinitionServiceTest::SetUp();
    }

    std::string node_;
    std::string nodePath_;
};

TEST_P(NodeClientTest, SessionMetaSessionGroupListAndEnd)
{
    ChildOptions options;
    options.setEnv = {nodePath_};
    options.mergeErrors = false;
    ChildResult ran = runChild(
        node_, {KORV_NODE_CLIENT, KORV_WSDL, url_ + "/", root() + "/shared/conf/password.txt", "G1"}, options, 60000);
    EXPECT_EQ(ran.status, 0) << ran.errors;
    EXPECT_EQ(ran.output, "session\nmeta-session\ngroup G1\nsession stopped\n") << ran.errors;
}

INSTANTIATE_TEST_SUITE_P(Repository, NodeClientTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return std::string("SQLite"); });

} // namespace
