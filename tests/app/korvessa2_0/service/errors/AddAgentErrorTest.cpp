// A metadata session's agent failure added to an operation's error list:
// the agent's error, the agent's own error when it replied with one, and the
// error fields cleared afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KorvagentFixture.h"
#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/agent/channel/RHSError.h"
#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/agent/meta/MetaSessionBadConnHandle.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/service/errors/SoapError.h"
#include "app/korvessa2_0/service/errors/SoapFault.h"

namespace {

// One error as the test compares it: the code and its parameter texts in order. The operator<<
// below lets gtest print a mismatch readably.
struct Added {
    int code;
    std::vector<std::string> params;
    bool operator==(const Added& o) const { return code == o.code && params == o.params; }
};

std::ostream& operator<<(std::ostream& os, const Added& a)
{
    os << a.code << "(";
    for (const std::string& p : a.params)
        os << " '" << p << "'";
    return os << " )";
}

// Flattens a SoapError into Added values, in the order getElements lists them.
std::vector<Added> added(const SoapError& errors)
{
    std::vector<Added> out;
    for (const ErrorElement& e : errors.getElements()) {
        Added a{e.getCode(), {}};
        for (int i = 0; i < e.getParamCount(); ++i)
            a.params.push_back(e.getParamValue(i));
        out.push_back(a);
    }
    return out;
}

TEST(AddAgentError, AddsTheAgentsErrorsAndClearsThem)
{
    // The agent sync table singleton is created before any agent is started and destroyed at the
    // end of the test.
    RHSAgentSyncTable::instance(7);
    TempDir dir;
    const std::string db = dir.file("a.db");
    // The manager's database only needs to exist. The first case asks for the columns of a table
    // named missing, which this database lacks.
    sqliteExec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY);");
    ManagerProcess manager(db, dir.path());
    QVConnection definition;
    definition.setMgrName("127.0.0.1");
    definition.setPort(manager.port());
    definition.setType("sarvex");

    MetaSession session;
    const uint64_t started = session.newConnection(QVMgr(definition));
    ASSERT_TRUE(session.startAgent(started));
    ASSERT_TRUE(session.logon(started, "user", "secret", true));
    // A second connection that is created but never started, so a request sent on it fails to go
    // out.
    const uint64_t neverStarted = session.newConnection(QVMgr(definition));

    struct Case {
        const char* what;
        uint64_t connection;
        std::function<void()> failingRequest;
        std::vector<Added> expected;
    } cases[] = {
        {"the agent replied with an error",
         started,
         [&] { EXPECT_EQ(session.listColumns(started, "", "main", "missing", nullptr), ~uint64_t{0}); },
         {{26, {"1", "Agent replied with error code"}}, {27, {"102", "Table missing does not exist"}}}},
        {"the request could not be sent",
         neverStarted,
         [&] { EXPECT_EQ(session.listTables(neverStarted, "", "main"), ~uint64_t{0}); },
         {{26, {"3", "Failure sending command to the agent"}}}},
        {"no error", started, [] {}, {{26, {"0", ""}}}},
    };
    // Each case first makes its request fail, or does nothing in the last case. addAgentError must
    // then add exactly the expected elements and leave all four error fields of the connection
    // cleared, so the next case starts without leftover state. With no failure it still adds code
    // 26 with "0" and an empty message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.failingRequest();
        SoapError errors("qv:Test");
        addAgentError(errors, session, c.connection);
        EXPECT_EQ(added(errors), c.expected);
        EXPECT_EQ(session.getLastError(c.connection), RHSErrorNone);
        EXPECT_EQ(session.getLastRemoteError(c.connection), 0);
        EXPECT_STREQ(session.getLastErrorMessage(c.connection), "");
        EXPECT_STREQ(session.getLastRemoteErrorMessage(c.connection), "");
    }

    // An unknown connection handle adds nothing.
    SoapError errors("qv:Test");
    // The unknown handle throws before anything is added, so errors stays empty.
    EXPECT_THROW(addAgentError(errors, session, 0xdeadbeef), MetaSessionBadConnHandle);
    EXPECT_TRUE(errors.getElements().empty());
    RHSAgentSyncTable::destroyInstance();
}

} // namespace
