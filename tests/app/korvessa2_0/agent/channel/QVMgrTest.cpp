// Agent manager handshake and database-kind check against a scripted manager.
#include "app/korvessa2_0/agent/channel/QVMgr.h"

#include <gtest/gtest.h>

#include "ScriptedManager.h"

namespace {

// Every manager in these tests is on loopback. The third argument is the configured database kind
// that checkDbmsType compares with the kind the manager reports, and its default agrees with the
// kind okReply() reports when given none.
QVMgr managerAt(uint16_t port, const std::string& configured = "sarvex")
{
    return QVMgr("127.0.0.1", port, configured);
}

// The peer captures the request and answers it with a good reply so that handshake() can return
// true. It then holds its end open until the client closes.
TEST(QVMgrHandshake, RequestIsOneTwoByteFrameOf17Bytes)
{
    std::string raw;
    LoopbackPeer peer([&](int fd) {
        // 19 bytes are the two-byte length prefix plus the 17 bytes of "KORVESSA\tVERSION\t" (8 +
        // 1 + 7 + 1).
        raw.assign(19, '\0');
        // A short read clears raw, so the final comparison fails instead of comparing part of a
        // request.
        if (!readExactly(fd, &raw[0], raw.size()))
            raw.clear();
        writeFrame2(fd, ScriptedManager::okReply());
        waitForClose(fd);
    });
    QVMgr mgr = managerAt(peer.port());
    EXPECT_TRUE(mgr.handshake());
    // The prefix bytes 0x00 0x11, read most significant byte first, give 17, the length of the
    // text that follows.
    EXPECT_EQ(raw, std::string("\x00\x11", 2) + "KORVESSA\tVERSION\t");
}

TEST(QVMgrHandshake, RepliesAndOutcomes)
{
    std::string longReply = ScriptedManager::okReply();
    // Padding brings the reply to exactly 1024 bytes with no NUL, and the case still expects it to
    // pass with the kind taken from the fourth field.
    longReply += std::string(1024 - longReply.size(), 'z'); // a long sixth field, no NUL
    // Each case gives a reply, whether handshake() passes, and the state, error text and reported
    // kind it leaves behind. Version problems leave state 2, and a 17-digit version counts as
    // missing. A reply without OK leaves state 1 and no kind, while an empty second field is
    // rejected with state 0 but keeps the kind from the fourth field. In the NUL case the explicit
    // length 35 keeps the NUL and the bytes behind it in the string.
    struct Case {
        const char* what;
        std::string reply;
        bool passes;
        int state;
        std::string errorText;
        std::string dbms;
    } cases[] = {
        {"accepted version", ScriptedManager::okReply(), true, 0, "", "sarvex"},
        {"other version", ScriptedManager::okReply("sarvex", "0000000200040019"), false, 2,
         "Korvagt version is : 0x00000002, it must be at least : 0x00030019.", "sarvex"},
        {"only the low 24 bits count", ScriptedManager::okReply("sarvex", "0000000AFF030019"), true, 0, "", "sarvex"},
        {"lower-case hex", ScriptedManager::okReply("sarvex", "0000000aff030019"), true, 0, "", "sarvex"},
        {"17-character version", ScriptedManager::okReply("sarvex", "00000001000300190"), false, 2,
         "Missing korvagt version from MGR", "sarvex"},
        {"no OK", "ERR\tx", false, 1, "Malformed MGR response", ""},
        {"empty second field", "OK\tA\t\tsarvex\tC\t0000000100030019\t", false, 0, "Malformed MGR response", "sarvex"},
        {"1024 bytes without a NUL", longReply, true, 0, "", "sarvex"},
        {"text ends at its NUL", std::string("OK\tA\tB\tdb2\tC\t0000000100030019\0junk\t", 35), true, 0, "", "db2"},
        {"no final TAB", "OK\tA\tB\tteradata\tC\t0000000100030019", true, 0, "", "teradata"},
    };
    // Each case gets its own scripted manager and a new QVMgr, so no handshake result carries over
    // from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedManager script(c.reply);
        QVMgr mgr = managerAt(script.port());
        EXPECT_EQ(mgr.handshake(), c.passes);
        EXPECT_EQ(mgr.getState(), c.state);
        EXPECT_EQ(mgr.getErrorText(), c.errorText);
        EXPECT_EQ(mgr.getDbmsType(), c.dbms);
        // For every scripted reply the failed-exchange record keeps error kind 0. A reply that
        // arrives but is rejected is not a failed exchange, unlike the refused connect in the next
        // test.
        IPC_HANDLE failed;
        mgr.getFailedExchange(&failed);
        EXPECT_EQ(failed.errorKind, 0);
    }
}

// A refused connect leaves state 0 and empty error text; the reason is kept only in the
// failed-exchange record.
TEST(QVMgrHandshake, ClosedPortRecordsTheFailedConnect)
{
    QVMgr mgr = managerAt(closedPort());
    EXPECT_FALSE(mgr.handshake());
    EXPECT_EQ(mgr.getState(), 0);
    EXPECT_EQ(mgr.getErrorText(), "");
    IPC_HANDLE failed;
    mgr.getFailedExchange(&failed);
    EXPECT_EQ(failed.errorKind, IPC_ERR_SOCKET);
    EXPECT_STREQ(failed.errorText, "TCP/IP error: Connection refused");
    // With a null target the call must return without writing anything.
    mgr.getFailedExchange(nullptr); // nothing to copy into
}

// A default-constructed manager has an empty host, and handshake() returns false and leaves state
// 0.
TEST(QVMgrHandshake, ManagerWithoutHostFailsAtOnce)
{
    QVMgr mgr;
    EXPECT_FALSE(mgr.handshake());
    EXPECT_EQ(mgr.getState(), 0);
    EXPECT_EQ(mgr.getHost(), "");
}

// The handshake run through the copy fills in the kind seen through the original, so copies of a
// QVMgr share one handshake result. Host and port stay as given.
TEST(QVMgrHandshake, CopiesShareOneHandshake)
{
    ScriptedManager script(ScriptedManager::okReply("DB2 UDB"));
    QVMgr mgr = managerAt(script.port());
    QVMgr copy = mgr;
    ASSERT_TRUE(copy.handshake());
    EXPECT_EQ(mgr.getDbmsType(), "DB2 UDB");
    EXPECT_EQ(mgr.getHost(), "127.0.0.1");
    EXPECT_EQ(mgr.getPort(), script.port());
}

// Agreement is decided per reported kind. Both "NonStop SQL" and "NONSTOP" agree with "tandemNSK"
// but not with "nonstop", and "Sarvex" does not match "sarvex". A kind with no known type, such as
// "acmedb", never agrees, even with itself.
TEST(QVMgrCheckDbmsType, ReportedAgainstConfiguredKind)
{
    struct Case {
        const char* reported;
        const char* configured;
        bool agrees;
    } cases[] = {
        {"NonStop SQL", "tandemNSK", true}, {"NONSTOP", "tandemNSK", true}, {"NonStop SQL", "nonstop", false},
        {"DB2 UDB", "db2", true},           {"sarvex 12", "sarvex", true},  {"SQLServer 2019", "sqlserver", true},
        {"Teradata", "teradata", true},     {"sarvex", "Sarvex", false},    {"acmedb", "sarvex", false},
        {"acmedb", "acmedb", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reported) + " / " + c.configured);
        ScriptedManager script(ScriptedManager::okReply(c.reported));
        QVMgr mgr = managerAt(script.port(), c.configured);
        std::string message;
        EXPECT_EQ(mgr.checkDbmsType(message), c.agrees);
        // On agreement the message stays empty; otherwise it names the configured kind first and
        // the reported kind second.
        if (c.agrees)
            EXPECT_EQ(message, "");
        else
            EXPECT_EQ(message,
                      std::string("Agent DBMS type changed: was ") + c.configured + " but is now " + c.reported);
    }
}

// A connection made without a type (stored as "unknown") is told the type that
// the reported kind needs; a kind no type agrees with, or a connection that has
// a type, gets no such hint.
TEST(QVMgrCheckDbmsType, ConnectionWithoutTypeIsToldWhichTypeItNeeds)
{
    // Example: configured "" gives "was  but is now sarvex 12", with two spaces around the empty
    // configured kind. It still gets the hint, just as "unknown" does.
    const std::string changed = "Agent DBMS type changed: was ";
    struct Case {
        const char* reported;
        const char* configured;
        std::string message;
    } cases[] = {
        {"sarvex", "unknown",
         changed + "unknown but is now sarvex. The connection needs the type \"sarvex\": delete it and create it "
                   "again with that type"},
        {"NonStop SQL", "unknown",
         changed + "unknown but is now NonStop SQL. The connection needs the type \"tandemNSK\": delete it and "
                   "create it again with that type"},
        {"sarvex 12", "",
         changed + " but is now sarvex 12. The connection needs the type \"sarvex\": delete it and create it again "
                   "with that type"},
        {"acmedb", "unknown", changed + "unknown but is now acmedb"},
        {"sarvex", "db2", changed + "db2 but is now sarvex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reported) + " / " + c.configured);
        ScriptedManager script(ScriptedManager::okReply(c.reported));
        QVMgr mgr = managerAt(script.port(), c.configured);
        std::string message;
        EXPECT_FALSE(mgr.checkDbmsType(message));
        EXPECT_EQ(message, c.message);
    }
}

// The first call runs the handshake and the second reuses its passed result, so the scripted
// manager sees one connection.
TEST(QVMgrCheckDbmsType, PassedHandshakeIsNotRepeated)
{
    ScriptedManager script(ScriptedManager::okReply());
    QVMgr mgr = managerAt(script.port());
    std::string message;
    EXPECT_TRUE(mgr.checkDbmsType(message));
    EXPECT_TRUE(mgr.checkDbmsType(message));
    EXPECT_EQ(script.connections(), 1);
}

// The message starts as "old" to show that a failed handshake overwrites it with the handshake's
// own error text, not the kind-mismatch text.
TEST(QVMgrCheckDbmsType, FailedHandshakeGivesItsErrorText)
{
    ScriptedManager script(ScriptedManager::okReply("sarvex", "0000000200040019"));
    QVMgr mgr = managerAt(script.port());
    std::string message = "old";
    EXPECT_FALSE(mgr.checkDbmsType(message));
    EXPECT_EQ(message, "Korvagt version is : 0x00000002, it must be at least : 0x00030019.");
}

// Ordering compares host first, then port, and the configured kind plays no part, so a and same
// are equivalent. "Zeta" sorts before "alpha" because 'Z' is 0x5A and 'a' is 0x61.
TEST(QVMgrOrdering, ByHostThenPort)
{
    QVMgr a("alpha", 9000, "sarvex"), b("alpha", 9001, "db2"), c("beta", 1, "sarvex"), B("Zeta", 1, "sarvex");
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // b's higher port does not matter here because "alpha" < "beta" decides first.
    EXPECT_TRUE(b < c);
    EXPECT_TRUE(B < a); // byte-wise: upper case sorts first
    QVMgr same("alpha", 9000, "db2");
    EXPECT_FALSE(a < same);
    EXPECT_FALSE(same < a);
}

} // namespace
