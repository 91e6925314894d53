// The built server with its repository on the test MariaDB server.
#include <signal.h>

#include <cstdlib>

#include "ServerProcessSupport.h"
#include "support/TestDatabases.h"

using servertest::Client;
using servertest::Reply;

// Same check as ServiceOnMariaDbRepositoryStartsAnswersAndStops, with the new-root options passed
// as one string that the shell splits.
TEST_F(ServerProcessTest, ServiceOnMariaDbRepositoryStartsAnswersAndStops)
{
    KORV_NEED_MARIADB(server);
    const std::string database = korvtest::uniqueName("korv_srv");
    setenv("KORVESSA_REPOSITORY_PASSWORD", server.password.c_str(), 1);
    // Single quotes keep host:port and the user name one shell word each.
    makeRoot("--mariadb '" + server.host + ":" + server.portText() + "' --user '" + server.user + "' --database " +
             database);
    struct Drop {
        const korvtest::MariaDbServer& server;
        std::string name;
        // The destructor drops the database however the test ends.
        ~Drop() { korvtest::dropMariaDbDatabase(server, name); }
    } drop{server, database};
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
    // Client::post sends the password x, so a working repository answers with the bad-password
    // fault.
    EXPECT_TRUE(contains(answer, "qv:ErrBadPassword")) << answer;

    run->signal(SIGTERM);
    EXPECT_EQ(0, run->wait(15000)) << run->output();
    EXPECT_TRUE(contains(run->output(), "Service 't' status: stopped"));
}
