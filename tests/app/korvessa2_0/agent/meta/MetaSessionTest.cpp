// A metadata session's two handle tables without a running agent: unknown
// handles, full tables, lists added by the caller, the dump, and calls from
// two threads under the session's call guard.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/agent/meta/MetaSessionBadConnHandle.h"
#include "app/korvessa2_0/agent/meta/MetaSessionBadListHandle.h"
#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/agent/xml/IpcXml.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"

namespace {

// Exercises a MetaSession's connection table and list table with no agent running, so each call
// either misses a handle, fills a table, or works on lists the test builds itself from parsed XML.
// A lookup that misses throws the exception of the table it searched: MetaSessionBadListHandle for
// lists and MetaSessionBadConnHandle for connections. The is- forms and the quiet remove forms
// return false or only log. Each table holds 100 entries, and the last test checks that guarded
// calls on copies of one session, made from two threads, never overlap. kUnknown is a handle that
// neither table has issued.
const uint64_t kUnknown = 0xdeadbeef;

void setTraceFlags(const char* flags)
{
    ServerConfig::instance("", "")->setValue((std::string("server.trace_flags ") + flags).c_str());
}

// A list of the given table names, as an agent's reply gives it.
MetaResult* tableList(const std::vector<std::string>& tables)
{
    // Builds text such as <IPC code="0"><tables><t>a</t></tables></IPC>; the names are not
    // escaped, so they must be plain text.
    std::string text = "<IPC code=\"0\"><tables>";
    for (const std::string& t : tables)
        text += "<t>" + t + "</t>";
    text += "</tables></IPC>";
    IpcXml document;
    // Reads the reply in order: parse, read the envelope with setError, then select the tables
    // kind. The new result is handed back as a raw pointer for addList.
    EXPECT_TRUE(document.parse(text.c_str()));
    MetaResult* result = new MetaResult(document);
    EXPECT_TRUE(result->setError());
    EXPECT_TRUE(result->selectKind(MetaResult::KindTables));
    return result;
}

// Used only to fill the connection table; no test here starts an agent on it.
QVMgr someManager()
{
    QVConnection connection;
    connection.setMgrName("127.0.0.1");
    connection.setPort(1);
    return QVMgr(connection);
}

TEST(MetaSession, UnknownHandles)
{
    LogCapture log;
    setTraceFlags("0x4");
    MetaSession session;
    // Each case names the call, runs it, and says which table's exception it must throw.
    struct Case {
        const char* operation;
        std::function<void()> call;
        bool isList;
    } cases[] = {
        {"removeListHandle", [&] { session.removeListHandle(kUnknown); }, true},
        {"_getResult", [&] { session._getResult(kUnknown); }, true},
        {"getListObject", [&] { session.getListObject(kUnknown); }, true},
        {"getNext", [&] { session.getNext(kUnknown, 1); }, true},
        {"_getAgent", [&] { session._getAgent(kUnknown); }, false},
        {"listTables", [&] { session.listTables(kUnknown, "", "main"); }, false},
        {"getLastError", [&] { session.getLastError(kUnknown); }, false},
        {"clearErrors", [&] { session.clearErrors(kUnknown); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        try {
            c.call();
            // A call that returns normally fails the case.
            ADD_FAILURE() << "no exception";
        } catch (const MetaSessionBadListHandle& e) {
            EXPECT_TRUE(c.isList);
            EXPECT_STREQ(e.getName(), "MetaSessionBadListHandle");
            // Both exception kinds give the handle padded to 16 hex digits.
            EXPECT_STREQ(e.getMessage(), "No such handle: 0x00000000deadbeef");
        } catch (const MetaSessionBadConnHandle& e) {
            EXPECT_FALSE(c.isList);
            EXPECT_STREQ(e.getName(), "MetaSessionBadConnHandle");
            EXPECT_STREQ(e.getMessage(), "No such handle: 0x00000000deadbeef");
        }
    }
    // The lines of the lookups that name themselves, with their doubled "0x".
    for (const char* line : {"MetaSession()::removeListHandle(0x0x00000000deadbeef) bad handle",
                             "MetaSession()::_getResult(0x0x00000000deadbeef) bad handle",
                             "MetaSession()::getListObject(0x0x00000000deadbeef) bad handle",
                             "MetaSession()::_getAgent(0x0x00000000deadbeef) bad handle"})
        EXPECT_TRUE(log.contains(line)) << line;
    // The is- forms answer false for an unknown handle and do not throw.
    EXPECT_FALSE(session.isList(kUnknown));
    EXPECT_FALSE(session.isConnection(kUnknown));
    // The quiet forms only log.
    EXPECT_NO_THROW(session.removeList(kUnknown));
    EXPECT_NO_THROW(session.removeConnection(kUnknown));
    setTraceFlags("0");
}

TEST(MetaSession, ListsAddedByTheCaller)
{
    MetaSession session;
    // A list the caller adds pages the same way an agent's list does: three items in pages of two
    // give 2, then 1.
    const uint64_t list = session.addList(tableList({"a", "b", "c"}));
    EXPECT_TRUE(session.isList(list));
    EXPECT_EQ(session.getNext(list, 2).size(), 2u);
    // Both accessors reach the same stored object.
    EXPECT_EQ(&session._getResult(list), &session.getListObject(list));
    EXPECT_EQ(session.getNext(list, 2).size(), 1u);
    session.removeListHandle(list);
    EXPECT_FALSE(session.isList(list));
    // A second removal throws, since the handle is already gone.
    EXPECT_THROW(session.removeListHandle(list), MetaSessionBadListHandle);
    // A null result takes no slot and names nothing.
    EXPECT_EQ(session.addList(nullptr), ~uint64_t{0});
}

// An entry of another kind, as the definition lists are.
class OtherList : public HandleObj {
public:
    void dump() override { }
};

TEST(MetaSession, ListTableHoldsEntriesOfAnyKind)
{
    MetaSession session;
    HandleObj* definitions = new OtherList();
    // The list table takes any HandleObj, and both isList and isListHandle see it.
    const uint64_t list = session.addListHandle(definitions);
    EXPECT_TRUE(session.isList(list));
    EXPECT_TRUE(session.isListHandle(list));
    EXPECT_EQ(&session.getListObject(list), definitions);
    // Only a result list can be read in pages.
    EXPECT_THROW(session._getResult(list), MetaSessionBadListHandle);
    EXPECT_THROW(session.getNext(list, 1), MetaSessionBadListHandle);
    session.removeListHandle(list);
    EXPECT_FALSE(session.isList(list));
    EXPECT_THROW(session.getListObject(list), MetaSessionBadListHandle);
}

TEST(MetaSession, FullTablesRefuseTheNewObject)
{
    MetaSession session;
    // 100 connections fill the connection table and the 101st throws; the list table has its own
    // 100 slots and fills the same way.
    for (int i = 0; i < 100; ++i)
        session.newConnection(someManager());
    EXPECT_THROW(session.newConnection(someManager()), HandleMgrNoMoreHandles);
    for (int i = 0; i < 100; ++i)
        session.addList(tableList({"a"}));
    EXPECT_THROW(session.addList(tableList({"a"})), HandleMgrNoMoreHandles);
}

TEST(MetaSession, DumpNamesBothTables)
{
    LogCapture log;
    MetaSession session;
    session.addList(tableList({"a"}));
    session.dump();
    const std::string text = log.text();
    // The dump writes the connection table's heading before the list table's.
    const size_t conn = text.find("\tConn handles");
    const size_t lists = text.find("\tList handles");
    ASSERT_NE(conn, std::string::npos);
    ASSERT_NE(lists, std::string::npos);
    EXPECT_LT(conn, lists);
}

TEST(MetaSession, CallsUnderTheGuardRunOneAfterTheOther)
{
    MetaSession session;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    auto calls = [&] {
        for (int i = 0; i < 200; ++i) {
            MetaSession mine = session; // a call holds a copy, as the service frame does
            // The guard is held for the whole iteration; fetch_add returning nonzero means the
            // other thread was already inside.
            RWMutexLock::LockGuard guard(mine.callGuard());
            if (inside.fetch_add(1) != 0)
                overlaps.fetch_add(1);
            const uint64_t list = mine.addList(tableList({"a", "b"}));
            mine.getNext(list, 1);
            mine.removeList(list);
            inside.fetch_sub(1);
        }
    };
    std::thread first(calls), second(calls);
    first.join();
    second.join();
    // Two threads of 200 iterations each never overlapped, so the copies share one guard.
    EXPECT_EQ(overlaps.load(), 0);
}

} // namespace
