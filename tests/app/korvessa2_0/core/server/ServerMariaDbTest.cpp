// The built server with its repository on the test MariaDB server.
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>

#include "ServerProcessSupport.h"
#include "support/TestDatabases.h"

using servertest::Client;
using servertest::Reply;

TEST_F(ServerProcessTest, ServiceOnMariaDbRepositoryStartsAnswersAndStops)
{
    // The password reaches new-root and the server through the environment, so it is set before
    // makeRoot runs.
    KORV_NEED_MARIADB(server);
    const std::string database = korvtest::uniqueName("korv_srv");
    setenv("KORVESSA_REPOSITORY_PASSWORD", server.password.c_str(), 1);
    makeRoot({"--mariadb", server.host + ":" + server.portText(), "--user", server.user, "--database", database});
    // Drop removes the test database in its destructor, so it is dropped however the test ends,
    // including an ASSERT that returns early.
    struct Drop {
        const korvtest::MariaDbServer& server;
        std::string name;
        ~Drop() { korvtest::dropMariaDbDatabase(server, name); }
    } drop{server, database};
    // A fatal failure raised inside makeRoot only ends that helper, so it is checked here before
    // the server is started.
    ASSERT_FALSE(HasFatalFailure());

    auto run = start(true);
    ASSERT_TRUE(waitStarted(*run)) << run->output();
    const std::string out = run->output();
    EXPECT_TRUE(contains(out, "Configuration runtime values"));
    EXPECT_TRUE(contains(out, "server.persistence_db_type: MYSQL")) << out;
    EXPECT_TRUE(contains(out, "Starting listener on " + std::to_string(port_) + "\n"));

    Client client(port_);
    ASSERT_TRUE(client.post("SessionStart"));
    std::string answer;
    ASSERT_EQ(Reply::Answer, client.read(10000, &answer));
    // Client::post always sends the password x, so a working repository answers with the
    // bad-password fault.
    EXPECT_TRUE(contains(answer, "qv:ErrBadPassword")) << answer;

    run->signal(SIGTERM);
    EXPECT_EQ(0, run->wait(15000)) << run->output();
    EXPECT_TRUE(contains(run->output(), "Service 't' status: stopped"));
}

TEST_F(ServerProcessTest, NewRootOnMariaDbLeavesNothingBehindWhenItsDatabaseStepFails)
{
    KORV_NEED_MARIADB(server);
    const std::string database = korvtest::uniqueName("korv_newroot");
    struct Drop {
        const korvtest::MariaDbServer& server;
        std::string name;
        ~Drop() { korvtest::dropMariaDbDatabase(server, name); }
    } drop{server, database};
    std::vector<std::string> arguments{
        root(),   "--port",    std::to_string(port_), "--mariadb", server.host + ":" + server.portText(),
        "--user", server.user, "--database",          database};

    std::string output;
    // With a wrong repository password the database step fails; the run must end non-zero and
    // leave no root directory behind.
    setenv("KORVESSA_REPOSITORY_PASSWORD", (server.password + "-wrong").c_str(), 1);
    EXPECT_NE(0, servertest::runNewRoot(arguments, &output));
    EXPECT_FALSE(fileExists(root())) << output;

    // The right password: the database did not survive the failed run.
    setenv("KORVESSA_REPOSITORY_PASSWORD", server.password.c_str(), 1);
    ASSERT_EQ(0, servertest::runNewRoot(arguments, &output)) << output;
    EXPECT_TRUE(fileExists(root() + "/shared/conf/korvessa.cfg"));
    struct stat st;
    ASSERT_EQ(0, stat((root() + "/shared/conf/korvessa.cfg").c_str(), &st));
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, so the file must be
    // readable and writable by its owner only.
    EXPECT_EQ(0600, static_cast<int>(st.st_mode & 07777));

    // The database exists now: another root for it fails and leaves nothing,
    // and the database stays (the server still starts on it).
    const std::string other = folder_.path() + "/other";
    // Same options with another root directory, against the database the previous run created.
    std::vector<std::string> otherArguments = arguments;
    otherArguments[0] = other;
    EXPECT_NE(0, servertest::runNewRoot(otherArguments, &output));
    EXPECT_FALSE(fileExists(other)) << output;
    // The variable is removed before the start, so the server on the first root starts without it.
    unsetenv("KORVESSA_REPOSITORY_PASSWORD");
    auto run = start(false);
    EXPECT_TRUE(waitStarted(*run)) << run->output();
}
