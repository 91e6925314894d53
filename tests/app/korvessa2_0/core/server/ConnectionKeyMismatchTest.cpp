// A server whose connection.key is not the key the stored logon passwords were
// encrypted with (as a second server with its own key on a shared repository):
// start-up says so once, naming the connections it cannot read.
#include <signal.h>

#include "ServerProcessSupport.h"
#include "app/korvessa2_0/defs/connection/ConnectionPasswordCipher.h"

namespace {

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The password of connection id stored as the server with that key file stores it.
std::string storedWith(const std::string& keyFile, int id)
{
    ConnectionPasswordCipher::setKeyPath(keyFile);
    std::string stored, error;
    EXPECT_TRUE(ConnectionPasswordCipher::encrypt("secret", id, stored, error)) << error;
    return stored;
}

} // namespace

TEST_F(ServerProcessTest, ConnectionKeyThatReadsNoStoredPasswordIsReportedOnceAtStartUp)
{
    makeRoot();
    // Connection 7 stored by another server (its own key), 8 by this root's.
    const std::string foreign = storedWith(folder_.path() + "/other.key", 7);
    const std::string own = storedWith(root() + "/shared/conf/connection.key", 8);
    const std::string sql =
        "INSERT INTO CONNECTIONS (CONNECTION_ID, NAME, TYPE, MGR_NAME, PORT) VALUES "
        "(7, 'elsewhere', 'sarvex', '127.0.0.1', 1), (8, 'here', 'sarvex', '127.0.0.1', 1);"
        "INSERT INTO CONNECTION_PARAMS (CONNECTION_ID, PARAM_NUMBER, PARAM_ID, PARAM_TYPE, STR_VAL) "
        "VALUES (7, 0, 2, 'S ', '" +
        foreign + "'), (8, 0, 2, 'S ', '" + own + "');";
    const ChildResult inserted = runChild("/usr/bin/sqlite3", {root() + "/data/korvessa.db", sql});
    ASSERT_EQ(0, inserted.status) << inserted.output;

    auto run = start(false);
    ASSERT_TRUE(waitStarted(*run)) << run->output();
    run->signal(SIGTERM);
    EXPECT_EQ(0, run->wait(30000)) << run->output();
    const std::string log = readRootFile("shared/logs/korvessa.log");
    const std::string said = "does not decrypt the stored logon passwords of 1 of 2 connections ('elsewhere')";
    EXPECT_EQ(1u, count(log, said)) << log;
    EXPECT_TRUE(contains(log, "One repository serves one server.")) << log;
    // Said before the server takes requests.
    EXPECT_LT(log.find(said), log.find("**** SERVER STARTED ****"));
}

TEST_F(ServerProcessTest, ConnectionKeyThatReadsEveryStoredPasswordSaysNothing)
{
    makeRoot();
    const std::string own = storedWith(root() + "/shared/conf/connection.key", 8);
    const std::string sql =
        "INSERT INTO CONNECTIONS (CONNECTION_ID, NAME, TYPE, MGR_NAME, PORT) VALUES "
        "(8, 'here', 'sarvex', '127.0.0.1', 1);"
        "INSERT INTO CONNECTION_PARAMS (CONNECTION_ID, PARAM_NUMBER, PARAM_ID, PARAM_TYPE, STR_VAL) "
        "VALUES (8, 0, 2, 'S ', '" +
        own + "');";
    ASSERT_EQ(0, runChild("/usr/bin/sqlite3", {root() + "/data/korvessa.db", sql}).status);
    auto run = start(false);
    ASSERT_TRUE(waitStarted(*run)) << run->output();
    run->signal(SIGTERM);
    EXPECT_EQ(0, run->wait(30000)) << run->output();
    EXPECT_FALSE(contains(readRootFile("shared/logs/korvessa.log"), "does not decrypt")) << run->output();
}
