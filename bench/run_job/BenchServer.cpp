/*
 * Runs the server side of the run benchmark inside this process and tears it down again. start
 * makes a fresh scratch folder, points the logger and a written configuration at it, creates a
 * SQLite repository, and brings up the process-wide singletons in order. It then forks one
 * korvagent per database and records the job definitions that name their ports. Each step returns
 * false with a message at the first failure, leaving whatever was made for the destructor, which
 * stops jobs, ends both agents, destroys the singletons and deletes the scratch folder.
 */
#include "BenchServer.h"

#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/compare/NSortLibrary.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/defs/job/QVJob.h"
#include "app/korvessa2_0/defs/profile/DefaultProfile.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"
#include "app/korvessa2_0/stats/manager/StatsMgr.h"
#include "platform/db/DBRepositoryCreator.h"

namespace {

// nftw callback that removes each entry; with FTW_DEPTH a folder's contents come before the
// folder, so it is empty when removed, and a nonzero return stops the walk.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// Runs sql on a short-lived connection of its own; the error text prefers the message from exec
// and falls back to the connection's message when the open fails.
bool sqlExec(const std::string& file, const std::string& sql, std::string& error)
{
    sqlite3* db = nullptr;
    char* message = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok)
        error = sql + ": " + (message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

} // namespace

bool BenchServer::start(const std::string& scratchParent, const BenchPair& pair, bool serverSort, std::string& error)
{
    // The parent may already exist; a real problem shows up in mkdtemp.
    mkdir(scratchParent.c_str(), 0755);
    std::string pattern = scratchParent + "/run-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        error = "cannot make a scratch folder under " + scratchParent;
        return false;
    }
    root_ = buffer.data();
    // Logging goes to korvessa.log inside the scratch folder.
    logger = Logger::instance((root_ + "/korvessa.log").c_str(), Logger::ToFile);

    const std::string config = root_ + "/korvessa.cfg";
    // The data directory lies under the scratch folder and 8 comparison threads are allowed; the
    // temporary stream is closed at the end of this statement, so the file is complete before
    // readFile.
    std::ofstream(config) << "server.korvessa_data " << root_ << "/data\n"
                          << "server.max_concurrent_comparison_threads 8\n";
    ServerConfig* settings = ServerConfig::instance("", config);
    if (!settings->readFile()) {
        error = settings->getErrorText();
        return false;
    }
    repository_ = root_ + "/repository.db";
    // The repository file is created before Persistence opens it.
    if (!DBRepositoryCreator::create("sqlite", "", "", "", repository_, "", error))
        return false;
    Persistence* persistence = Persistence::instance(20, DBTypeSarvexQtl, "", "", "", repository_, "");
    if (!persistence || !persistence->isValid()) {
        error = "the repository does not open";
        return false;
    }
    // These singletons are made before the factory; the destructor removes them after it.
    RHSAgentSyncTable::instance(11);
    StatsMgr::instance(10);
    factory_ = RunJobFactory::instance(HouseKeeper(240), 100, 480, 3600);
    // The sort library is needed only when the profile sorts in the server.
    if (serverSort && !NSortLibrary::instance()->loadFrom(BIGSORT_LIBRARY_PATH)) {
        error = "the sort library does not load";
        return false;
    }
    if (!DefaultProfile::load()) {
        error = "the default profile does not load";
        return false;
    }
    // Both managers must be running before define, which stores their ports in the repository.
    return startManager(pair.source, sourcePid_, sourcePort_, error) &&
           startManager(pair.target, targetPid_, targetPort_, error) && define(serverSort, error);
}

bool BenchServer::startManager(const std::string& database, pid_t& pid, uint16_t& port, std::string& error)
{
    int out[2];
    // The pipe carries the child's stdout, from which the chosen port is read.
    if (pipe(out) != 0)
        return false;
    pid = fork();
    if (pid == 0) {
        // The child's stdout becomes the write end of the pipe.
        dup2(out[1], 1);
        close(out[0]);
        // Port 0 lets the agent choose a free port and print it; without deflateBlocks_ the extra
        // slot is a null that ends the argument list early.
        const char* args[] = {
            KORVAGENT_PATH,   "--port",    "0",           "--database",
            database.c_str(), "--log-dir", root_.c_str(), deflateBlocks_ ? "--deflate-blocks" : nullptr,
            nullptr};
        execv(KORVAGENT_PATH, const_cast<char* const*>(args));
        // Reached only when execv fails; _exit skips the exit handlers the child inherited from
        // this process.
        _exit(127);
    }
    // The parent closes its copy of the write end, so a child that dies gives end-of-file instead
    // of a wait.
    close(out[1]);
    std::string line;
    char c;
    pollfd ready{out[0], POLLIN, 0};
    // One byte at a time up to the first newline, so nothing past the port line is consumed; each
    // byte waits at most 20 s, and a timeout, error or end-of-file ends the read with what
    // arrived.
    while (line.find('\n') == std::string::npos && poll(&ready, 1, 20000) > 0 && read(out[0], &c, 1) == 1)
        line += c;
    close(out[0]);
    unsigned number = 0;
    // Expects a line such as "port 41234"; anything else, or port 0, is a failed start, while the
    // child stays recorded in pid for the destructor.
    if (std::sscanf(line.c_str(), "port %u", &number) != 1 || number == 0) {
        error = "korvagent did not start for " + database;
        return false;
    }
    port = static_cast<uint16_t>(number);
    return true;
}

bool BenchServer::define(bool serverSort, std::string& error)
{
    const std::string insert = "INSERT INTO CONNECTIONS (CONNECTION_ID, NAME, TYPE, MGR_NAME, PORT, CREATE_DATE, "
                               "MODIFY_DATE) VALUES ";
    // Connections 11 and 12 reach the two agents on localhost by their ports; the group below
    // refers to them by the names 'src' and 'targ'.
    if (!sqlExec(repository_,
                 insert + "(11, 'src', 'sarvex', '127.0.0.1', " + std::to_string(sourcePort_) +
                     ", CURRENT_TIMESTAMP, CURRENT_TIMESTAMP);" + insert + "(12, 'targ', 'sarvex', '127.0.0.1', " +
                     std::to_string(targetPort_) + ", CURRENT_TIMESTAMP, CURRENT_TIMESTAMP);",
                 error))
        return false;
    // Every definition object below shares this one connection to the repository.
    DBConnection connection(*Persistence::getInstance());
    QVProfile profile(connection);
    profile.setName("bench");
    // Only with serverSort does the profile override how it sorts; otherwise it keeps the default
    // values.
    if (serverSort)
        profile.setValue(QVProfile::SortUsing, QVProfileValue("server", false));
    QVGroup group(connection);
    group.setName("G1");
    group.getSrcConnection().setName("src");
    group.getTargConnection().setName("targ");
    QVComparePair pair(connection);
    pair.setGroupName("G1");
    pair.setName("p1");
    pair.setSrcSchemaName("main");
    pair.setSrcTableName("T");
    pair.setTargSchemaName("main");
    pair.setTargTableName("T");
    // Columns and primary key are mapped by the system instead of listed, which relies on both
    // tables having the same layout.
    pair.setColsSystemMapped(true);
    pair.setPkeySystemMapped(true);
    pair.setEnabled(true);
    QVJob job(connection);
    job.setName("J");
    job.getProfile().setName("bench");
    // The job names its group through a separate object that carries just the name G1.
    QVGroup member(connection);
    member.setName("G1");
    job.addGroup(member);
    // All four create calls run in this order before any status is checked, so later objects are
    // attempted even after a refusal; the profile and group exist before the pair and job that
    // name them.
    const int statuses[] = {profile.create(), group.create(), pair.create(), job.create()};
    for (int status : statuses)
        if (status != 0) {
            error = "a definition was refused (status " + std::to_string(status) + ")";
            return false;
        }
    return true;
}

BenchServer::~BenchServer()
{
    // Running jobs stop first, while the agents they talk to and the singletons they use still
    // exist.
    if (factory_)
        factory_->stopRunningJobs(true);
    // Each started manager gets SIGTERM and is reaped; -1 marks one that was never forked.
    for (pid_t pid : {sourcePid_, targetPid_})
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    // Singletons go roughly in reverse of their creation, the factory first and the configuration
    // last.
    DefaultProfile::destroy();
    RunJobFactory::destroyInstance();
    NSortLibrary::destroyInstance();
    StatsMgr::destroyInstance();
    RHSAgentSyncTable::destroyInstance();
    Persistence::destroyInstance();
    ServerConfig::destroyInstance();
    // FTW_PHYS keeps the walk from following symbolic links; 16 bounds the folders held open at
    // once.
    if (!root_.empty())
        nftw(root_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
