// scripts/new-root: arguments checked before anything is written, the laid-out
// root (program, catalog, service description), and a SOAP client that knows
// only the WSDL.
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>

#include "ServerProcessSupport.h"

namespace {

int modeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

} // namespace

TEST_F(ServerProcessTest, NewRootChecksEveryArgumentBeforeWritingAnything)
{
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--port", "70000"}, "the port must be a number from 0 to 65535, not '70000'"},
        {{"--port", "65536"}, "the port must be a number from 0 to 65535"},
        {{"--port", "-1"}, "the port must be a number from 0 to 65535"},
        {{"--port", "41x"}, "the port must be a number from 0 to 65535"},
        {{"--mariadb", "dbhost", "--user", "u"}, "--mariadb needs HOST:PORT, not 'dbhost'"},
        {{"--mariadb", "dbhost:0", "--user", "u"}, "--mariadb: the port must be 1 to 65535, not '0'"},
        {{"--mariadb", "dbhost:99999", "--user", "u"}, "--mariadb: the port must be 1 to 65535"},
        {{"--mariadb", "dbhost:port", "--user", "u"}, "--mariadb: the port must be 1 to 65535"},
        {{"--mariadb", ":3306", "--user", "u"}, "is not a host name or IPv4 address"},
        {{"--mariadb", "db;host:3306", "--user", "u"}, "is not a host name or IPv4 address"},
        {{"--mariadb", "dbhost:3306"}, "--mariadb needs --user"},
        {{"--user", "u"}, "--user goes with --mariadb"},
        {{"--database", "a-b"}, "the database name may hold letters, digits and _ only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        std::vector<std::string> arguments{root()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string output;
        EXPECT_EQ(2, servertest::runNewRoot(arguments, &output));
        EXPECT_TRUE(contains(output, c.message)) << output;
        EXPECT_FALSE(fileExists(root())) << "new-root wrote before it refused";
    }
}

TEST_F(ServerProcessTest, NewRootLaysOutProgramCatalogAndServiceDescription)
{
    makeRoot();
    for (const char* file : {"server/bin/korvessa", "server/bin/korvessa.dat", "server/bin/libbigsort.so",
                             "server/bin/korvcli", "shared/conf/korvessa.wsdl"})
        EXPECT_TRUE(fileExists(root() + "/" + file)) << file;
    EXPECT_EQ(0600, modeOf(root() + "/shared/conf/korvessa.cfg"));
    EXPECT_EQ(0600, modeOf(root() + "/shared/conf/password.txt"));
    EXPECT_EQ(readFile(std::string(KORV_TEST_BUILD_DIR) + "/korvessa.wsdl"), readRootFile("shared/conf/korvessa.wsdl"));

    // A second run on the same root refuses and keeps what is there.
    std::string output;
    EXPECT_EQ(1, servertest::runNewRoot({root()}, &output));
    EXPECT_TRUE(contains(output, "already holds an installation")) << output;
    EXPECT_TRUE(fileExists(root() + "/shared/conf/korvessa.cfg"));
}

// The root's own program (what a service unit runs) finds the sort library
// beside itself: it starts without an error line, so server-sorted runs work.
TEST_F(ServerProcessTest, RootsOwnServerStartsWithItsSortLibrary)
{
    makeRoot();
    auto run = start(true);
    ASSERT_TRUE(waitStarted(*run)) << run->output();
    run->signal(SIGTERM);
    EXPECT_EQ(0, run->wait(30000)) << run->output();
    const std::string out = run->output();
    EXPECT_FALSE(contains(out, "Could not load bigsort")) << out;
    EXPECT_FALSE(contains(out, "KORVESSA ERROR")) << out;
}

// The client laid out beside the server, run in the root's shared/conf as the
// README says, finds the server's port and password there.
TEST_F(ServerProcessTest, TheRootsClientReachesTheServerFromItsConfFolder)
{
    makeRoot();
    auto run = start(false);
    ASSERT_TRUE(waitStarted(*run)) << run->output();
    ChildOptions options;
    options.workDir = root() + "/shared/conf";
    const ChildResult client = runChild(root() + "/server/bin/korvcli", {"-query", "show sessions"}, options);
    EXPECT_EQ(0, client.status) << client.output;
    EXPECT_EQ("Connecting to: localhost:" + std::to_string(port_) + "\n", client.output);
}

TEST_F(ServerProcessTest, SoapClientReachesTheServerFromTheRootsServiceDescription)
{
    if (runChild("/usr/bin/python3", {"-c", "import zeep"}).status != 0)
        GTEST_SKIP() << "/usr/bin/python3 has no zeep module (Debian package python3-zeep)";
    makeRoot();
    auto run = start(false);
    ASSERT_TRUE(waitStarted(*run)) << run->output();
    // The three lines the README shows: a session is opened.
    const std::string conf = root() + "/shared/conf";
    const std::string script = folder_.path() + "/client.py";
    FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(nullptr, file);
    std::fprintf(file,
                 "import zeep\n"
                 "service = zeep.Client('%s/korvessa.wsdl').create_service("
                 "'{http://korvessa.local/ws/2.0}qv', 'http://127.0.0.1:%d/')\n"
                 "print(service.SessionStart(password=open('%s/password.txt').read().rstrip('\\n'), "
                 "_soapheaders={'authorization-handle': 0, 'metaSession-handle': 0})['header'])\n",
                 conf.c_str(), port_, conf.c_str());
    std::fclose(file);
    const ChildResult client = runChild("/usr/bin/python3", {script});
    EXPECT_EQ(0, client.status) << client.output;
    // The header that comes back names the new session.
    const std::string answer = client.output;
    EXPECT_TRUE(contains(answer, "'authorization-handle': ")) << answer;
    EXPECT_FALSE(contains(answer, "'authorization-handle': 0,")) << answer;
}
