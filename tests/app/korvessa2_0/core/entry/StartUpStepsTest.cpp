// The start-up in this process on a root made by new-root: it makes every
// process-wide object in its fixed order, a step that fails leaves the later
// ones unmade, and the clean-up deletes whatever was made.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ServerRoot.h"
#include "FileText.h"
#include "TempDir.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/agent/meta/MetaSessionFactory.h"
#include "app/korvessa2_0/compare/NSortLibrary.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/entry/SavedCommandLine.h"
#include "app/korvessa2_0/core/entry/ServerMain.h"
#include "app/korvessa2_0/core/host/HostInfo.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/core/server/KorvessaServer.h"
#include "app/korvessa2_0/defs/profile/DefaultProfile.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"
#include "app/korvessa2_0/service/session/SessionMgr.h"
#include "app/korvessa2_0/stats/manager/StatsMgr.h"
#include "app/korvessa2_0/stats/readers/StatsReaderFactory.h"
#include "platform/db/RWDBManager.h"

namespace {

// Pairs a label with a live check of whether that object exists now. The label is what failing
// comparisons show, so a wrong step is named in the test output.
struct ProcessObject {
    const char* name;
    std::function<bool()> exists;
};

// Every object start-up makes, in the order it makes them, and last the
// started serving pool.
const std::vector<ProcessObject>& processObjects()
{
    // Built once on first call and shared by whatExists and firstMade, so both walk the same
    // fourteen entries in the same order.
    static const std::vector<ProcessObject> objects = {
        {"logger", [] { return logger != nullptr; }},
        {"configuration", [] { return ServerConfig::getInstance() != nullptr; }},
        {"host information", [] { return HostInfo::getInstance() != nullptr; }},
        {"server", [] { return KorvessaServer::getInstance() != nullptr; }},
        {"session manager", [] { return SessionMgr::getInstance() != nullptr; }},
        {"metadata-session factory", [] { return MetaSessionFactory::getInstance() != nullptr; }},
        {"repository pool", [] { return Persistence::getInstance() != nullptr; }},
        {"agent-manager registry", [] { return RHSAgentSyncTable::getInstance() != nullptr; }},
        {"sort library", [] { return NSortLibrary::getInstance() != nullptr; }},
        {"statistics manager", [] { return StatsMgr::getInstance() != nullptr; }},
        {"statistics-reader factory", [] { return StatsReaderFactory::getInstance() != nullptr; }},
        {"run-job factory", [] { return RunJobFactory::getInstance() != nullptr; }},
        {"default profile", [] { return DefaultProfile::get() != nullptr; }},
        {"serving pool started",
         [] {
             // The server is checked first so that a missing server gives false instead of calling
             // state() on null.
             return KorvessaServer::getInstance() && KorvessaServer::getInstance()->state() == KorvessaServer::Started;
         }},
    };
    return objects;
}

// "made" for each object that exists, "-" for each that does not.
std::vector<std::string> whatExists()
{
    std::vector<std::string> state;
    for (const ProcessObject& object : processObjects())
        state.push_back(std::string(object.name) + (object.exists() ? ": made" : ": -"));
    return state;
}

// The first `made` objects exist, the others do not.
std::vector<std::string> firstMade(size_t made)
{
    std::vector<std::string> state;
    // Built from names alone, so it compares directly with whatExists. firstMade(3) marks logger,
    // configuration and host information as made and the other eleven as "-".
    for (size_t i = 0; i < processObjects().size(); ++i)
        state.push_back(std::string(processObjects()[i].name) + (i < made ? ": made" : ": -"));
    return state;
}

// Replaces the first `from` after `anchor`.
void replaceInFile(const std::string& path, const std::string& anchor, const std::string& from, const std::string& to)
{
    std::string text = readFile(path);
    // The search for `from` starts at the anchor, so an earlier match elsewhere is left alone. If
    // the anchor is missing, find gives npos, the second search also gives npos, and the assertion
    // returns early.
    const size_t at = text.find(from, text.find(anchor));
    ASSERT_NE(std::string::npos, at) << from << " in " << path;
    text.replace(at, from.size(), to);
    // Truncates the file and writes the whole edited text back.
    std::ofstream(path, std::ios::trunc) << text;
}

// A listening socket on every address of the port while it lives.
class PortHolder {
public:
    // Binds every local address on the port and listens with a backlog of 1. The port-in-use test
    // keeps this alive across the whole start-up.
    explicit PortHolder(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(static_cast<uint16_t>(port));
        // True only if both bind and listen succeeded. The destructor closes the socket either
        // way.
        held_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 1) == 0;
    }
    ~PortHolder() { close(fd_); }
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

class StartUpStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // makeRoot gives an empty string on success and the failure text otherwise. It writes
        // port_ into the new root.
        const std::string failure = servertest::makeRoot(root(), port_);
        ASSERT_TRUE(failure.empty()) << failure;
        // argv_ points into the strings of args_, so args_ must not change afterwards. The
        // trailing null follows the argv layout, and the count passed excludes it.
        args_ = {"korvessa", "-root", root()};
        for (std::string& arg : args_)
            argv_.push_back(&arg[0]);
        argv_.push_back(nullptr);
        SavedCommandLine::save(static_cast<int>(args_.size()), argv_.data());
    }

    // Runs start-up and tells whether it succeeded; `during` gets what existed
    // when it ended, `after` what is left after the clean-up.
    bool startAndCleanUp(std::vector<std::string>* during, std::vector<std::string>* after)
    {
        // The inner block bounds the life of ServerMain. `during` is taken while it lives, and
        // `after` is taken only once its destructor has run, which is the clean-up under test.
        bool started = false;
        {
            ServerMain main;
            main.createLogger((folder_.path() + "/start-up.log").c_str(), Logger::ToFile);
            started = main.startServer(false) == ServerMain::StartUp::Started;
            *during = whatExists();
            if (started) {
                // Only a started server is shut down and waited for. After a failed start,
                // ServerMain's destructor alone must remove whatever was made.
                KorvessaServer::getInstance()->shutdown(false);
                KorvessaServer::getInstance()->waitForShutdown();
            }
        }
        *after = whatExists();
        return started;
    }

    std::string root() const { return folder_.path() + "/root"; }
    std::string config() const { return root() + "/shared/conf/korvessa.cfg"; }

    TempDir folder_{"korv-startup"};
    // A port free at fixture construction. SetUp puts it in the root's configuration, and the
    // port-in-use test binds it first.
    int port_ = freePort();
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

} // namespace

// On success all fourteen entries exist during the run and none after the clean-up.
TEST_F(StartUpStepsTest, EveryObjectIsMadeAndTheCleanUpDeletesThemAll)
{
    std::vector<std::string> during, after;
    EXPECT_TRUE(startAndCleanUp(&during, &after)) << readFile(root() + "/shared/logs/korvessa.log");
    EXPECT_EQ(firstMade(processObjects().size()), during);
    EXPECT_EQ(firstMade(0), after);
}

TEST_F(StartUpStepsTest, UnknownRepositoryTypeStopsBeforeTheRepositoryPool)
{
    // Replaces the value of server.persistence_db_type. firstMade(6) then means the logger through
    // the metadata-session factory exist, and the repository pool, seventh, was never made.
    replaceInFile(config(), "\nserver.persistence_db_type", "SARVEX_QTL", "NO_SUCH_TYPE");
    std::vector<std::string> during, after;
    EXPECT_FALSE(startAndCleanUp(&during, &after));
    EXPECT_EQ(firstMade(6), during);
    EXPECT_EQ(firstMade(0), after);
}

TEST_F(StartUpStepsTest, MissingDefaultProfileStopsBeforeTheServingPoolStarts)
{
    // Renames the '$system-default' profile row in the root's database, so that name no longer
    // exists when start-up runs.
    RWDBConnection connection = RWDBManager::database("sqlite", "", "", "", root() + "/data/korvessa.db").connection();
    ASSERT_TRUE(connection.isValid());
    ASSERT_TRUE(connection.executeSql("UPDATE PROFILES SET NAME = 'renamed' WHERE NAME = '$system-default'")
                    .status.isSuccess());
    // Replaces the connection with an empty one, dropping this one before start-up runs.
    connection = RWDBConnection();
    std::vector<std::string> during, after;
    EXPECT_FALSE(startAndCleanUp(&during, &after));
    // firstMade(13) leaves only the "serving pool started" entry as "-".
    EXPECT_EQ(firstMade(processObjects().size() - 1), during)
        << "the profile that was not found stays until the clean-up";
    EXPECT_EQ(firstMade(0), after);
}

TEST_F(StartUpStepsTest, ListenPortInUseFailsAfterEverythingElseWasDone)
{
    // With the port held, start-up fails even though during the run all fourteen entries read as
    // made, the started pool included.
    PortHolder holder(port_);
    ASSERT_TRUE(holder.held());
    std::vector<std::string> during, after;
    EXPECT_FALSE(startAndCleanUp(&during, &after));
    EXPECT_EQ(firstMade(processObjects().size()), during);
    EXPECT_EQ(firstMade(0), after);
}
