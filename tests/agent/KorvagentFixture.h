// Test helpers for korvagent: a temporary folder that is removed whole, SQLite
// files made by SQL, a manager process on a free loopback port, raw manager
// requests, and an agent connection through the server's channel classes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "ChildRun.h"
#include "TempDir.h"
#include "app/korvessa2_0/agent/channel/QVIpc.h"
#include "app/korvessa2_0/agent/channel/QVMgr.h"

// Runs sql on the file (created when missing); fails the test on an error.
void sqliteExec(const std::string& file, const std::string& sql);
// The first column of the first row of a query, as text.
std::string sqliteScalar(const std::string& file, const std::string& sql);

class ManagerProcess {
public:
    ManagerProcess(const std::string& database, const std::string& logDir, const std::vector<std::string>& extra = {});
    ~ManagerProcess();
    uint16_t port() const { return port_; }
    pid_t pid() const { return run_ ? run_->pid() : -1; }
    // What the manager wrote to standard error so far.
    std::string errors() const { return run_ ? run_->errors() : std::string(); }

private:
    std::unique_ptr<ChildRun> run_;
    uint16_t port_ = 0;
};

// One 2-byte framed request to the manager and its reply ("" when the
// connection closed without one).
std::string managerRequest(uint16_t port, const std::string& request);
// Raw bytes (a frame as the client writes it) to the manager and the text of
// its reply frame ("" when the connection closed without one).
std::string managerReply(uint16_t port, const std::string& bytes);
// Raw bytes to a port; true when the peer closed the connection (within 30 s)
// without sending anything.
bool closesWithoutReply(uint16_t port, const std::string& bytes);

struct AgentReply {
    int code = -1; // -1: no reply
    std::string text; // the XML text
    std::string payload; // bytes after the NUL
};

// An agent started through the manager with the server's channel classes.
class AgentClient {
public:
    explicit AgentClient(uint16_t managerPort, const std::string& params = "korvessafile s1");
    bool connected() const { return connected_; }
    AgentReply request(const std::string& xml, const std::string& trailer = std::string());
    // A request held back to go out with the next receive, in one write.
    bool queue(const std::string& xml, const std::string& trailer = std::string());
    // The reply to the oldest request not yet answered.
    AgentReply receive();
    uint16_t agentPort() const;
    void close();

private:
    QVIpc channel_;
    bool connected_ = false;
};

// Request documents.
struct ColumnSpec {
    std::string name;
    std::string format;
};
struct QuerySpec {
    std::string table;
    std::vector<ColumnSpec> keys;
    std::vector<ColumnSpec> compares;
    std::vector<ColumnSpec> hashes;
    std::string host = "source";
    bool unsorted = false;
    std::string sortNulls = "low";
    std::string predicate; // the partition's where clause, without "WHERE "
    bool collectDelta = false;
    // The change id of partition 1 recorded for this side at the base run
    // (the other side gets another one); none when empty.
    std::string baseChangeId;
};
std::string sessionRequest(bool truncateSpaces);
std::string rhQueryRequest(const QuerySpec& spec);
std::string initLookupRequest(const QuerySpec& spec);
std::string tableMetadataRequest(const std::string& table, const std::string& host = "source");
std::string describeRequest(const std::string& table);
std::string simpleRequest(const std::string& type);

// Rows of a block: each row image split into (id -> value, or null marker).
struct RowImage {
    std::map<int, std::string> values;
    std::map<int, bool> nulls;
    std::string raw;
};
std::vector<RowImage> splitBlock(const std::string& block);
RowImage parseImage(const std::string& image);

// Reads every block of a started query; the last, empty block is not included.
// Fails the test when a reply is an error.
std::vector<RowImage> readAllRows(AgentClient& client, std::vector<std::string>* blocks = nullptr);

// Whether the process is gone (not even a zombie), waiting up to 15 s.
bool processGone(pid_t pid);
// The pids the manager logged for its agents.
std::vector<pid_t> loggedAgentPids(const std::string& logDir);
// All log text under the folder.
std::string allLogText(const std::string& logDir);
