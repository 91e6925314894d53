/*
 * Shared state and helpers for whole-comparison tests. SetUpTestSuite builds a source and a target
 * SQLite database from the same generated statements, then applies a fixed set of differences to
 * the target only. It starts three manager processes over them, which live until
 * TearDownTestSuite. Each test builds a compare pair with tablePair, makes it a work item aimed at
 * those managers with comparison, runs it on a kit thread through execute, and reads the
 * out-of-sync file with optypeCounts. SetUp records a thread count that expectNothingLeft later
 * waits to return to.
 */
#include "ComparisonFixture.h"

#include "FileText.h"

#include <dirent.h>

#include <chrono>
#include <thread>

#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/compare/oos/COOSFileInput.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWThreadFunction.h"

// These are created in SetUpTestSuite and deleted in TearDownTestSuite, and are null outside a
// suite run. The port and path accessors therefore need the suite set up.
TempDir* ComparisonFixture::dbDir_ = nullptr;
ManagerProcess* ComparisonFixture::source_ = nullptr;
ManagerProcess* ComparisonFixture::target_ = nullptr;
ManagerProcess* ComparisonFixture::endingTarget_ = nullptr;

namespace {

// The rows of a table of `rows` rows whose key column(s) are made from n by
// `keys` (an SQL expression list over n).
std::string createTable(const std::string& name, const std::string& keyColumns, const std::string& keys,
                        const std::string& uniqueKey, int rows)
{
    // n runs from 1 up to rows, but the seed row 1 is always produced, so the final n <= rows
    // filter is what leaves EMPTY (rows 0) with no row. Each row gets QTY n % 97, PRICE n * 1.25,
    // and NOTE NULL for every third n; n = 3 gives QTY 3, PRICE 3.75 and NOTE NULL.
    return "CREATE TABLE " + name + " (" + keyColumns + ", NAME TEXT, QTY INTEGER, PRICE REAL, NOTE TEXT, UNIQUE (" +
           uniqueKey +
           "));"
           "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " +
           std::to_string(rows) + ") INSERT INTO " + name + " SELECT " + keys +
           ", 'name ' || n, n % 97, n * 1.25, CASE WHEN n % 3 = 0 THEN NULL ELSE 'note ' || n END FROM s WHERE n <= " +
           std::to_string(rows) + ";";
}

// The target's differences from the source: 10 changed, 7 missing, 5 extra.
std::string differ(const std::string& name, const std::string& keys)
{
    // Rows were inserted in the order of n, so rowid is n.
    return "UPDATE " + name + " SET NAME = 'changed' WHERE rowid % 1000 = 0;" + "DELETE FROM " + name +
           " WHERE rowid BETWEEN 1001 AND 1007;" +
           "WITH RECURSIVE s(n) AS (SELECT 10001 UNION ALL SELECT n + 1 FROM s WHERE n < 10005) INSERT INTO " + name +
           " SELECT " + keys + ", 'extra ' || n, n % 97, n * 1.25, NULL FROM s;";
}

// Counts the process's threads as the entries of /proc/self/task, skipping "." and "..". It gives
// 0 when the directory cannot be opened, and then expectNothingLeft's wait ends at once.
size_t threadCount()
{
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(dir);
    }
    return count;
}

// Every field but the name is fixed; the name only tells port 0 apart from any other port.
QVConnection connectionTo(uint16_t port)
{
    QVConnection connection;
    connection.setName(port == 0 ? "none" : "loopback");
    connection.setMgrName("127.0.0.1");
    connection.setPort(port);
    connection.setType("sarvex");
    connection.setAttribute(QVConnection::Username, "user");
    return connection;
}

// A column with the datatype korvagent reports for the SQLite type behind the
// format (INTEGER: NUMBER, TEXT: VARCHAR2, REAL: BINARY DOUBLE).
QVColumn column(const std::string& name, QVFormat::Format format)
{
    QVColumn c(name);
    c.setFormat(format);
    // Any format other than Number and Float, String included, is given VARCHAR2.
    c.setDatatype(format == QVFormat::Number ? "NUMBER" : format == QVFormat::Float ? "BINARY DOUBLE" : "VARCHAR2");
    return c;
}

} // namespace

// The zero confirm delay is set first, so a caller's COOSConfirmDelaySecs replaces it. Later
// entries for the same attribute replace earlier ones.
SessionParams comparisonSettings(std::initializer_list<std::pair<QVProfile::QVProfileAttribute, const char*>> values)
{
    QVProfile profile;
    profile.setValue(QVProfile::COOSConfirmDelaySecs, QVProfileValue("0", false));
    for (const auto& value : values)
        profile.setValue(value.first, QVProfileValue(value.second, false));
    SessionParams result;
    result.setFromProfile(profile);
    return result;
}

void ComparisonFixture::SetUpTestSuite()
{
    // The sync table instance exists before any manager starts and is destroyed in
    // TearDownTestSuite after every manager is gone.
    RHSAgentSyncTable::instance(11);
    dbDir_ = new TempDir("korv-comparison-db");
    const std::string source = dbDir_->file("source.db");
    const std::string target = dbDir_->file("target.db");
    // T: integer keys. TK: text keys of mixed case, digit strings and
    // trailing blanks. T2: a two-column key.
    const std::string textKey =
        "CASE n % 3 WHEN 0 THEN 'Key' || n WHEN 1 THEN CAST(n AS TEXT) ELSE 'k' || n || '  ' END";
    // For the two-column key, n = 1234 gives A 12 and B 34, so every n up to 10005 has its own
    // pair.
    const std::string pairKey = "n / 100, n % 100";
    // Both databases run the same statements and start identical. NU has no primary key, and its
    // UNIQUE column accepts NULL.
    for (const std::string& db : {source, target}) {
        sqliteExec(db, createTable("T", "ID INTEGER PRIMARY KEY", "n", "ID", 10000) +
                           createTable("TK", "K TEXT NOT NULL", textKey, "K", 10000) +
                           createTable("T2", "A INTEGER NOT NULL, B INTEGER NOT NULL", pairKey, "A, B", 10000) +
                           createTable("SAME", "ID INTEGER PRIMARY KEY", "n", "ID", 500) +
                           createTable("EMPTY", "ID INTEGER PRIMARY KEY", "n", "ID", 0) +
                           "CREATE TABLE NU (U INTEGER UNIQUE, NAME TEXT, QTY INTEGER, PRICE REAL, NOTE TEXT);"
                           "INSERT INTO NU VALUES (1, 'a', 1, 1.0, NULL), (2, 'b', 2, 2.0, 'x');");
    }
    // The NULL-keyed NU row exists only in the source. T, TK and T2 then get the same differences
    // in the target, each under its own key expression.
    sqliteExec(source, "INSERT INTO NU VALUES (NULL, 'only in the source', 3, 3.0, NULL);");
    sqliteExec(target, differ("T", "n") + differ("TK", textKey) + differ("T2", pairKey));
    source_ = new ManagerProcess(source, dbDir_->makeDir("source-log"));
    target_ = new ManagerProcess(target, dbDir_->makeDir("target-log"));
    // A third manager serves the same target database with the block options added; the test of a
    // target agent ending after its first block uses it.
    endingTarget_ = new ManagerProcess(target, dbDir_->makeDir("ending-log"),
                                       {"--block-bytes", "4096", "--test-end-after-blocks", "1"});
}

// Objects are deleted in reverse order of creation: the managers go before the directory that
// holds their databases and logs, and the sync table goes last.
void ComparisonFixture::TearDownTestSuite()
{
    delete endingTarget_;
    delete target_;
    delete source_;
    delete dbDir_;
    RHSAgentSyncTable::destroyInstance();
}

void ComparisonFixture::SetUp()
{
    // A thread sanitizer starts a thread of its own with the process's first
    // thread: that one is made here, so that it is counted at the start.
    std::thread([] {}).join();
    // This is the baseline that expectNothingLeft waits for the thread count to fall back to.
    threadsAtStart_ = threadCount();
}

void ComparisonFixture::TearDown()
{
    // Ageing old out-of-sync files (serial confirm step) reaches for the
    // repository pool and makes an empty one when the test has none; it must
    // not outlive the test.
    delete Persistence::getInstance();
}

QVComparePair ComparisonFixture::tablePair(const std::string& table, const std::vector<std::string>& keys,
                                           bool textKeys)
{
    QVComparePair result = pair("p1", 11);
    result.setGroupName("G1");
    result.setSrcSchemaName("main");
    result.setSrcTableName(table);
    result.setTargSchemaName("main");
    result.setTargTableName(table);
    // All key columns share the one format that textKeys picks, and each is paired with the column
    // of the same name on the other side.
    for (const std::string& key : keys) {
        const QVFormat::Format format = textKeys ? QVFormat::String : QVFormat::Number;
        result.getKeyColumnPairs().append(QVColumnPair(column(key, format), column(key, format)));
    }
    result.getLiteralColumnPairs().append(
        QVColumnPair(column("NAME", QVFormat::String), column("NAME", QVFormat::String)));
    result.getHashColumnPairs().append(QVColumnPair(column("QTY", QVFormat::Number), column("QTY", QVFormat::Number)));
    result.getHashColumnPairs().append(
        QVColumnPair(column("PRICE", QVFormat::Float), column("PRICE", QVFormat::Float)));
    result.getHashColumnPairs().append(
        QVColumnPair(column("NOTE", QVFormat::String), column("NOTE", QVFormat::String)));
    return result;
}

WorkItem ComparisonFixture::comparison(const QVComparePair& pair, const SessionParams& settings, uint16_t targetPort,
                                       uint16_t sourcePort)
{
    // Port 0 means the fixture's own manager. The target port comes first among the parameters,
    // but item takes the source connection before the target's.
    return item(pair, 1, settings, connectionTo(sourcePort != 0 ? sourcePort : ComparisonFixture::sourcePort()),
                connectionTo(targetPort != 0 ? targetPort : ComparisonFixture::targetPort()));
}

Execution ComparisonFixture::execute(const WorkItem& item, const std::string& operation,
                                     const std::function<void(RWRunnable&)>& during)
{
    Execution result;
    // result lives in this stack frame, and the lambda writes into it by reference; join below
    // ends the thread before result is returned.
    RWThreadFunction thread = RWThreadFunction::make([&] {
        // The running item is made on the kit thread itself, so the operation runs there. Any
        // operation name other than the two listed runs doCompare.
        RunningWorkItem running(item, operation);
        RunningWorkItemImp& imp = running.imp();
        try {
            if (operation == "doReviewOOS")
                imp.doReviewOOS();
            else if (operation == "doGenerateOOSXML")
                imp.doGenerateOOSXML();
            else
                imp.doCompare();
        } catch (RWCancellation&) {
            result.cancellationLeft = true;
        }
        result.state = imp.runState.isValid() ? imp.runState.getState() : -1;
        result.errors = imp.errorCount;
        result.outOfSync = imp.outOfSync();
        result.rowsCompared = imp.rowsCompared;
    });
    thread.start();
    // during receives the kit thread as the runner, so it can watch the run and request
    // cancellation while the operation is under way.
    if (during)
        during(thread);
    thread.join();
    return result;
}

std::vector<int> ComparisonFixture::optypeCounts(const std::string& oosFile)
{
    // Index 0 stays 0 unless the file cannot be read, and indexes 1 to 3 count records of that
    // optype. For table T the expected counts are {0, 10, 5, 7}.
    std::vector<int> counts(4, 0);
    if (fileExists(oosFile) && readFile(oosFile).empty())
        return counts; // a confirm step without records writes nothing
    COOSFileInput input(oosFile);
    if (!input.open() || input.readHeader().hasError()) {
        counts[0] = -1;
        return counts;
    }
    // Reading stops at the first record whose flag is set, and that record is not counted. Optypes
    // outside 1 to 3 are skipped.
    for (OOSRec record = input.read(); !record.getFlag(); record = input.read())
        if (record.getOptype() >= 1 && record.getOptype() <= 3)
            ++counts[size_t(record.getOptype())];
    input.close();
    return counts;
}

void ComparisonFixture::expectNothingLeft()
{
    // Each agent process recorded in the three managers' log directories must have ended.
    for (const char* logDir : {"source-log", "target-log", "ending-log"})
        for (pid_t pid : loggedAgentPids(dbDir_->file(logDir)))
            EXPECT_TRUE(processGone(pid)) << "agent " << pid;
    // Threads may end shortly after the run returns, so the count is polled every 20 ms for up to
    // 30 s before the final check.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (threadCount() > threadsAtStart_ && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LE(threadCount(), threadsAtStart_);
}
