// A client on a second SOAP stack: node_client.js, written with the npm package
// "soap" from the WSDL, drives the built server (session, meta-session,
// definitions with a table's attributes, group list, a run and its finished
// counts, end of session). The package is installed into the test's temporary
// folder. Skipped, saying why, without node or npm or when the package cannot
// be installed. The README's lines from the client are checked against it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DefinitionServiceFixture.h"
#include "FreePort.h"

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

TEST_P(NodeClientTest, DefinitionsARunAndItsCountsThroughTheNodePackage)
{
    ChildOptions options;
    options.setEnv = {nodePath_};
    options.mergeErrors = false;
    // No agent manager listens there: the run ends with its pair in error.
    const std::string nobody = std::to_string(freePort());
    ChildResult ran =
        runChild(node_, {KORV_NODE_CLIENT, KORV_WSDL, url_ + "/", root() + "/shared/conf/password.txt", "G1", nobody},
                 options, 120000);
    EXPECT_EQ(ran.status, 0) << ran.errors;
    EXPECT_EQ(ran.output, "session\nmeta-session\ngroup G1\npair p1: table T in main\n"
                          "job J: 1 compare pairs, 1 with errors\nsession stopped\n")
        << ran.errors;
}

} // namespace

// The README's node lines are the client's own: each line of its js block is a
// whole line of node_client.js (indentation aside), and they come in the
// client's order, so that the README shows them as they run.
TEST(NodeClientReadme, TheReadmesNodeLinesAreThoseOfTheTestedClientInItsOrder)
{
    auto read = [](const char* path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    auto trimmed = [](const std::string& line) {
        const size_t first = line.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : line.substr(first);
    };
    const std::string readme = read(KORV_README);
    std::vector<std::string> client;
    {
        std::istringstream lines(read(KORV_NODE_CLIENT));
        for (std::string line; std::getline(lines, line);)
            client.push_back(trimmed(line));
    }
    ASSERT_FALSE(client.empty());
    const size_t start = readme.find("```js\n");
    ASSERT_NE(start, std::string::npos) << "the README has a js block";
    const size_t end = readme.find("```\n", start + 6);
    ASSERT_NE(end, std::string::npos);
    std::istringstream lines(readme.substr(start + 6, end - start - 6));
    size_t next = 0; // the client's line after the last one matched
    int checked = 0;
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line);
        if (line.empty() || line.compare(0, 3, "...") == 0)
            continue;
        const auto found = std::find(client.begin() + next, client.end(), line);
        if (found == client.end()) {
            const bool elsewhere = std::find(client.begin(), client.end(), line) != client.end();
            ADD_FAILURE() << (elsewhere ? "out of the client's order: " : "not a line of the client: ") << line;
            continue;
        }
        next = size_t(found - client.begin()) + 1;
        ++checked;
    }
    EXPECT_GE(checked, 5) << "the block holds the client's lines";
}

namespace {

INSTANTIATE_TEST_SUITE_P(Repository, NodeClientTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return std::string("SQLite"); });

} // namespace
