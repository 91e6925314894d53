// Connection create, load, update and remove on a fresh repository of each
// kind: detail rows, the encrypted password, statuses, type mappings and
// transactions.
#include "ConnectionCases.h"

#include <stdlib.h>
#include <unistd.h>

#include <list>
#include <memory>
#include <thread>
#include <vector>

#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/defs/connection/ConnectionPasswordCipher.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/connection/QVConnectionList.h"
#include "app/korvessa2_0/defs/connection/QVConnectionListImp.h"
#include "support/RepositoryTestSupport.h"

namespace {

using A = QVConnection;

// The test password. It is searched for in stored values, SQL trace lines and log entries to show
// it appears in none of them.
const char* const kSecret = "s3cret";

// Rows of a select as texts, "NULL" for a database NULL.
std::vector<std::vector<std::string>> rows(Persistence& p, const std::string& table,
                                           const std::vector<std::string>& columns, const std::string& order = "")
{
    // Each call opens its own DBConnection on the persistence and reads every row the select
    // returns while fetch reports more than zero.
    DBConnection c(p);
    RWDBTable t = c.table(table);
    RWDBSelector s = c.selector();
    for (const std::string& column : columns)
        s << t[column];
    if (!order.empty())
        s.orderBy(t[order]);
    DBSelectorReader r = c.reader(s);
    std::vector<std::vector<std::string>> out;
    while (c.fetch(r) > 0) {
        std::vector<std::string> row;
        for (const std::string& column : columns)
            row.push_back(r[column].isNull() ? "NULL" : r[column].asString());
        out.push_back(row);
    }
    return out;
}

// The id stored in the first CONNECTION_KEY row; at() throws if the table is empty. Tests compare
// it before and after a create to see whether an id was taken.
int key(Persistence& p)
{
    return std::stoi(rows(p, "CONNECTION_KEY", {"CONNECTION_ID"}).at(0).at(0));
}

// c1 with four attributes. RHSFetchBatchSize gets a text that is not a number, which is stored and
// loaded back as 0.
QVConnection makeC1(DBConnection& c)
{
    QVConnection c1(c);
    c1.setName("c1");
    c1.setType("sarvex");
    c1.setMgrName("h");
    c1.setPort(7000);
    c1.setAttribute(A::Username, "u");
    c1.setAttribute(A::Password, kSecret);
    c1.setAttribute(A::RHSFetchBatchSize, "abc");
    c1.setAttribute(A::AgentTimeout, "7200");
    return c1;
}

// Loads by name, with the second argument deciding whether the attributes are loaded too. A
// nonzero status fails the test, naming the connection, but does not stop it.
QVConnection loaded(DBConnection& c, const std::string& name, bool withDetails = true)
{
    QVConnection connection(c);
    connection.setName(name);
    EXPECT_EQ(connection.load(true, withDetails), 0) << name;
    return connection;
}

} // namespace

void ConnectionCases::SetUp()
{
    // The cipher's key path is a static setting, so each test points it at a file in its own
    // folder_ and TearDown clears it again.
    ConnectionPasswordCipher::setKeyPath(folder_.file("connection.key"));
}

void ConnectionCases::TearDown()
{
    ConnectionPasswordCipher::setKeyPath("");
}

// A create takes the next id from CONNECTION_KEY and writes one detail row per attribute (ids 1,
// 2, 3 and 6, numbered 0 to 3). Text values go in STR_VAL with type "S " and numbers in INT_VAL
// with type "I ".
TEST_P(ConnectionCases, CreateWritesTheRowAndEncryptedDetailRows)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    const int before = key(repo.persistence());
    // SQL tracing is on only around the create, so the log lines after mark are those of this
    // create.
    korvtest::setSqlTrace(true);
    const size_t mark = korvtest::logMark();
    QVConnection c1 = makeC1(c);
    const int status = c1.create();
    korvtest::setSqlTrace(false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(key(repo.persistence()), before + 1);
    EXPECT_EQ(c1.getId(), before + 1);

    auto params = rows(repo.persistence(), "CONNECTION_PARAMS",
                       {"PARAM_NUMBER", "PARAM_ID", "PARAM_SUBID", "PARAM_TYPE", "INT_VAL", "STR_VAL"}, "PARAM_NUMBER");
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0], (std::vector<std::string>{"0", "1", "0", "S ", "0", "u"}));
    EXPECT_EQ(params[2], (std::vector<std::string>{"2", "3", "0", "I ", "0", "NULL"}));
    EXPECT_EQ(params[3], (std::vector<std::string>{"3", "6", "0", "I ", "7200", "NULL"}));
    // The password row is compared without its STR_VAL; only that value's enc1: prefix and the
    // absence of the plain secret are checked.
    const std::vector<std::string> password(params[1].begin(), params[1].end() - 1);
    EXPECT_EQ(password, (std::vector<std::string>{"1", "2", "0", "S ", "0"}));
    EXPECT_EQ(params[1].back().rfind("enc1:", 0), 0u) << params[1].back();
    EXPECT_EQ(params[1].back().find(kSecret), std::string::npos);

    auto row = rows(repo.persistence(), "CONNECTIONS",
                    {"NAME", "TYPE", "MGR_NAME", "PORT", "DESCRIPTION", "NUM_CONNECT_PARAMS"});
    EXPECT_EQ(row, (std::vector<std::vector<std::string>>{{"c1", "sarvex", "h", "7000", "NULL", "4"}}));
    bool traced = false;
    // Every traced line is checked for the secret, and at least one of them must touch
    // CONNECTION_PARAMS.
    for (const std::string& line : korvtest::logSince(mark)) {
        traced = traced || line.find("CONNECTION_PARAMS") != std::string::npos;
        EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
    }
    EXPECT_TRUE(traced);

    QVConnection again = makeC1(c);
    // A second create with the same name returns 1 and takes no id.
    EXPECT_EQ(again.create(), 1);
    EXPECT_EQ(key(repo.persistence()), before + 1);
}

// A load decrypts the password. RHSFetchBatchSize reads back as "0", COOSFetchBatchSize, which was
// never set, reads as "1", and the modify hash is set.
TEST_P(ConnectionCases, LoadDecryptsAndUpdateKeepsTheStoredPassword)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    ASSERT_EQ(makeC1(c).create(), 0);

    QVConnection full = loaded(c, "c1");
    EXPECT_EQ(full.getAttribute(A::Password), kSecret);
    EXPECT_EQ(full.getAttribute(A::RHSFetchBatchSize), "0");
    EXPECT_EQ(full.getAttribute(A::COOSFetchBatchSize), "1");
    EXPECT_EQ(full.getAttribute(A::AgentTimeout), "7200");
    EXPECT_EQ(full.getType(), "sarvex");
    EXPECT_EQ(full.getMgrName(), "h");
    EXPECT_EQ(full.getPort(), 7000);
    EXPECT_NE(full.getModifyDateHash(), 0u);

    // An update through an object without attribute 2 keeps it.
    QVConnection light = loaded(c, "c1", false);
    // This object was loaded without details, so its update carries only the username. The stored
    // password stays, the two other detail rows go, and NUM_CONNECT_PARAMS becomes 2.
    EXPECT_EQ(light.attributesSize(), 0u);
    light.setAttribute(A::Username, "v");
    ASSERT_EQ(light.update(), 0);
    QVConnection after = loaded(c, "c1");
    EXPECT_EQ(after.getAttribute(A::Password), kSecret);
    EXPECT_EQ(after.getAttribute(A::Username), "v");
    EXPECT_EQ(after.attributesSize(), 2u);
    EXPECT_EQ(rows(repo.persistence(), "CONNECTIONS", {"NUM_CONNECT_PARAMS"}).at(0).at(0), "2");

    // An empty one keeps it too; a new one replaces it.
    after.setAttribute(A::Password, "");
    ASSERT_EQ(after.update(), 0);
    // Setting an empty password and updating leaves the stored one unchanged, while a non-empty
    // one replaces it.
    EXPECT_EQ(loaded(c, "c1").getAttribute(A::Password), kSecret);
    QVConnection change = loaded(c, "c1");
    change.setAttribute(A::Password, "n3w");
    ASSERT_EQ(change.update(), 0);
    EXPECT_EQ(loaded(c, "c1").getAttribute(A::Password), "n3w");
}

// Loading under a different key file gives an empty password but keeps the other attributes. It
// logs exactly one ERROR entry, which names the connection in quotes and does not hold the secret.
TEST_P(ConnectionCases, PasswordUnderAnotherKeyOrStoredPlain)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    QVConnection c1 = makeC1(c);
    ASSERT_EQ(c1.create(), 0);

    ConnectionPasswordCipher::setKeyPath(folder_.file("other.key"));
    const size_t mark = korvtest::logMark();
    QVConnection other = loaded(c, "c1");
    EXPECT_EQ(other.getAttribute(A::Password), "");
    EXPECT_EQ(other.getAttribute(A::Username), "u");
    int errors = 0;
    for (const std::string& entry : korvtest::logEntriesSince(mark)) {
        if (entry.rfind("ERROR ", 0) != 0)
            continue;
        ++errors;
        EXPECT_NE(entry.find("'c1'"), std::string::npos) << entry;
        EXPECT_EQ(entry.find(kSecret), std::string::npos) << entry;
    }
    EXPECT_EQ(errors, 1);
    // Points back at the first key so the stored row decrypts again.
    ConnectionPasswordCipher::setKeyPath(folder_.file("connection.key"));

    // A value stored before passwords were encrypted loads as given and is
    // encrypted by the next update.
    ASSERT_TRUE(repo.exec("UPDATE CONNECTION_PARAMS SET STR_VAL = 'plain' WHERE PARAM_ID = 2"));
    // This object is loaded without details, so its update writes no attributes. Afterwards only
    // the kept password row remains, now with the enc1: prefix, and it still loads as "plain".
    QVConnection plain = loaded(c, "c1", false);
    EXPECT_EQ(loaded(c, "c1").getAttribute(A::Password), "plain");
    ASSERT_EQ(plain.update(), 0);
    auto stored = rows(repo.persistence(), "CONNECTION_PARAMS", {"PARAM_ID", "STR_VAL"}, "PARAM_ID");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][1].rfind("enc1:", 0), 0u);
    EXPECT_EQ(loaded(c, "c1").getAttribute(A::Password), "plain");
}

// Status codes that the tests expect from each call: 2 for a stale modify hash, 7 for a type
// change, and 4 from update, remove and load of a name with no row.
TEST_P(ConnectionCases, Statuses)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    ASSERT_EQ(makeC1(c).create(), 0);

    QVConnection stale = loaded(c, "c1");
    QVConnection fresh = loaded(c, "c1");
    // Shifting the hash makes it differ from the stored row's, so the update is refused.
    stale.setModifyDateHash(stale.getModifyDateHash() + 1);
    EXPECT_EQ(stale.update(), 2);
    fresh.setType("other");
    EXPECT_EQ(fresh.update(), 7);
    QVConnection missing(c);
    missing.setName("none");
    EXPECT_EQ(missing.update(), 4);
    EXPECT_EQ(missing.remove(), 4);
    EXPECT_EQ(missing.load(true, false), 4);
    QVConnection empty(c);
    // With no name, load(true, …) gives 4 while load(false, …) and create give 5.
    EXPECT_EQ(empty.load(true, true), 4);
    EXPECT_EQ(empty.load(false, true), 5);
    EXPECT_EQ(empty.create(), 5);

    QVConnection untyped(c);
    untyped.setName("u1");
    ASSERT_EQ(untyped.create(), 0);
    // A connection created without a type loads with "unknown", and setting the type to empty is
    // refused with 7, just as a type change is.
    EXPECT_EQ(loaded(c, "u1").getType(), "unknown");
    QVConnection retype = loaded(c, "u1");
    retype.setType("");
    EXPECT_EQ(retype.update(), 7);

    // Texts longer than their columns are refused before any statement.
    const int before = key(repo.persistence());
    korvtest::setSqlTrace(true);
    const size_t mark = korvtest::logMark();
    QVConnection longName(c);
    longName.setName(std::string(256, 'n'));
    QVConnection longValue(c);
    longValue.setName("v");
    longValue.setAttribute(A::InstanceName, std::string(4001, 'i'));
    QVConnection longPassword(c);
    longPassword.setName("p");
    longPassword.setAttribute(A::Password, std::string(3000, 'p'));
    // A 256-character name, a 4001-character attribute and a 3000-character password each give 5.
    // The trace stays empty and no id is taken, while a 255-character name is accepted.
    const int statuses[] = {longName.create(), longValue.create(), longPassword.create()};
    const std::vector<std::string> logged = korvtest::logSince(mark);
    korvtest::setSqlTrace(false);
    for (int status : statuses)
        EXPECT_EQ(status, 5);
    EXPECT_TRUE(logged.empty()) << logged.front();
    EXPECT_EQ(key(repo.persistence()), before);
    QVConnection longest(c);
    longest.setName(std::string(255, 'n'));
    EXPECT_EQ(longest.create(), 0);
}

// A GROUPS row naming the connection as target, or a JOBS row naming it as source, makes remove
// return 3. The connection row, its four detail rows and its one type mapping all stay.
TEST_P(ConnectionCases, RemoveRefusesReferencedConnections)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    QVConnection c1 = makeC1(c);
    c1.setDatatypeFormat("NUMBER", QVFormat(QVFormat::Number, false, false, false));
    ASSERT_EQ(c1.create(), 0);
    const std::string id = std::to_string(c1.getId());
    const std::string tables[] = {"CONNECTIONS", "CONNECTION_PARAMS", "CONNECTION_TYPE_MAPPINGS"};
    // Counts rows in the CONNECTION_ID column, so each of the three tables must have one.
    auto count = [&](const std::string& table) { return rows(repo.persistence(), table, {"CONNECTION_ID"}).size(); };

    struct Case {
        const char* insert;
        const char* undo;
    } cases[] = {
        {"INSERT INTO GROUPS (GROUP_ID, NAME, TARG_CONN_ID, CREATE_DATE, MODIFY_DATE) VALUES (1, 'g', ",
         "DELETE FROM GROUPS"},
        {"INSERT INTO JOBS (JOB_ID, NAME, SRC_CONN_ID, CREATE_DATE, MODIFY_DATE) VALUES (1, 'j', ", "DELETE FROM JOBS"},
    };
    for (const Case& k : cases) {
        // The insert text ends just before the id, so the referencing row names c1. The undo
        // deletes every row of that table before the next case.
        ASSERT_TRUE(repo.exec(std::string(k.insert) + id + ", CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"));
        QVConnection r(c);
        r.setName("c1");
        EXPECT_EQ(r.remove(), 3) << k.insert;
        for (const std::string& table : tables)
            EXPECT_EQ(count(table), table == "CONNECTION_PARAMS" ? 4u : 1u);
        ASSERT_TRUE(repo.exec(k.undo));
    }
    QVConnection r(c);
    r.setName("c1");
    // Once neither reference remains, remove returns 0 and clears all three tables.
    EXPECT_EQ(r.remove(), 0);
    for (const std::string& table : tables)
        EXPECT_EQ(count(table), 0u) << table;
}

TEST_P(ConnectionCases, TypeMappings)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    QVConnection c1(c);
    c1.setName("m");
    c1.setDatatypeFormat("VARCHAR2", QVFormat(QVFormat::Number, false, false, false));
    QVFormat zoned(QVFormat::TimeStampTZ, true, false, true);
    zoned.setPrecision(3);
    zoned.setTimezone("UTC");
    c1.setDatatypeFormat("TIMESTAMP", zoned);
    ASSERT_EQ(c1.create(), 0);
    auto stored = rows(repo.persistence(), "CONNECTION_TYPE_MAPPINGS",
                       {"DATATYPE_NAME", "FORMAT", "PREC", "SCALE", "TIMEZONE"}, "DATATYPE_NAME");
    // Mappings are stored by datatype name, with the format as its integer (TimeStampTZ 5, Number
    // 15). A precision, scale or timezone that is not set is stored as NULL.
    EXPECT_EQ(stored, (std::vector<std::vector<std::string>>{{"TIMESTAMP", "5", "3", "NULL", "UTC"},
                                                             {"VARCHAR2", "15", "NULL", "NULL", "NULL"}}));
    // Hand-made rows with a NULL datatype name, and with -1 precision and scale, test how load
    // treats stored values that create never writes.
    ASSERT_TRUE(repo.exec("INSERT INTO CONNECTION_TYPE_MAPPINGS (CONNECTION_ID, DATATYPE_NAME, FORMAT) "
                          "VALUES (" +
                          std::to_string(c1.getId()) + ", NULL, 1)"));
    ASSERT_TRUE(repo.exec("INSERT INTO CONNECTION_TYPE_MAPPINGS (CONNECTION_ID, DATATYPE_NAME, FORMAT, "
                          "PREC, SCALE) VALUES (" +
                          std::to_string(c1.getId()) + ", 'CHAR', 1, -1, -1)"));

    QVConnection back = loaded(c, "m");
    QVFormat number = back.getDatatypeFormat("VARCHAR2");
    EXPECT_EQ(number.getFormat(), QVFormat::Number);
    EXPECT_FALSE(number.hasPrecision() || number.hasScale() || number.hasTimezone());
    QVFormat time = back.getDatatypeFormat("TIMESTAMP");
    EXPECT_TRUE(time.hasPrecision() && time.hasTimezone() && !time.hasScale());
    EXPECT_EQ(time.getPrecision(), 3);
    EXPECT_EQ(time.getTimezone(), "UTC");
    QVFormat minusOne = back.getDatatypeFormat("CHAR");
    // Stored -1 precision and scale load as absent, and asking for an empty datatype name gives
    // None, so the NULL-name row does not answer for "".
    EXPECT_FALSE(minusOne.hasPrecision() || minusOne.hasScale());
    EXPECT_EQ(back.getDatatypeFormat("").getFormat(), QVFormat::None);
}

TEST_P(ConnectionCases, FailedCreateInsideAnOuterTransactionKeepsNothing)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection setup(repo.persistence());
    ASSERT_EQ(makeC1(setup).create(), 0);

    DBConnection c(repo.persistence());
    const size_t mark = korvtest::logMark();
    {
        // Both creates run on c while outer is open. The duplicate's failure (1) leaves outer
        // rolled back, so commit gives an invalid result and logs the rollback message. outer-work
        // is not kept; only the setup's c1 remains.
        DBTransaction outer(c);
        QVConnection first(c);
        first.setName("outer-work");
        ASSERT_EQ(first.create(), 0);
        EXPECT_EQ(makeC1(c).create(), 1);
        EXPECT_FALSE(outer.commit().isValid());
    }
    EXPECT_TRUE(korvtest::logContains(mark, "Attempting to commit a rolled back transaction"));
    EXPECT_EQ(rows(repo.persistence(), "CONNECTIONS", {"NAME"}), (std::vector<std::vector<std::string>>{{"c1"}}));
}

TEST_P(ConnectionCases, TwoCreatesOfOneNameAtOnceLeaveOneRow)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    int statuses[2] = {-1, -1};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&repo, &statuses, i] {
            DBConnection c(repo.persistence());
            QVConnection dup(c);
            dup.setName("dup");
            statuses[i] = dup.create();
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(rows(repo.persistence(), "CONNECTIONS", {"NAME"}).size(), 1u);
    EXPECT_TRUE((statuses[0] == 0) != (statuses[1] == 0)) << statuses[0] << " " << statuses[1];
    for (int s : statuses)
        EXPECT_TRUE(s == 0 || s == 1 || s == 6) << s;
}

TEST_P(ConnectionCases, ListPagesThroughTheConnectionsInNameOrder)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    for (const char* name : {"b", "a", "c"}) {
        QVConnection connection(c);
        connection.setName(name);
        connection.setType("sarvex");
        connection.setMgrName(std::string("host-") + name);
        connection.setPort(7000);
        if (std::string(name) == "a")
            connection.setDescription("first");
        ASSERT_EQ(connection.create(), 0) << name;
    }
    // A row with id 0 inserted directly would sort first by name, yet the list never returns it.
    ASSERT_TRUE(repo.exec("INSERT INTO CONNECTIONS (CONNECTION_ID, NAME, TYPE, MGR_NAME, PORT, "
                          "CREATE_DATE, MODIFY_DATE) VALUES (0, '0zero', 't', 'h', 1, "
                          "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"));

    auto names = [](const std::list<QVConnection>& batch) {
        std::vector<std::string> out;
        for (const QVConnection& connection : batch)
            out.push_back(connection.getName());
        return out;
    };
    QVConnectionListImp list(DBConnection(repo.persistence()));
    // A fetch before open returns nothing and sets the last status to 2. A second open gives 2,
    // and fetch(0) returns nothing without ending the list.
    EXPECT_TRUE(list.fetch(5).empty());
    EXPECT_EQ(list.getLastStatus(), 2);
    ASSERT_EQ(list.open(), 0);
    EXPECT_EQ(list.open(), 2);
    EXPECT_TRUE(list.fetch(0).empty());
    std::list<QVConnection> first = list.fetch(2);
    EXPECT_EQ(names(first), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(first.front().getDescription(), "first");
    EXPECT_EQ(first.front().getMgrName(), "host-a");
    EXPECT_EQ(first.front().getPort(), 7000);
    EXPECT_EQ(first.back().getDescription(), "");
    EXPECT_FALSE(list.isDone());
    // A batch shorter than asked for marks the list done, and later fetches return nothing.
    EXPECT_EQ(names(list.fetch(2)), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(list.isDone());
    EXPECT_TRUE(list.fetch(2).empty());
    EXPECT_EQ(list.getLastStatus(), 2); // from the fetch before open; nothing resets it
    EXPECT_EQ(list.close(), 0);
    // A second close gives 2, just as a second open does.
    EXPECT_EQ(list.close(), 2);

    // The handle, its holder and the dump.
    QVConnectionListHolder empty;
    // A holder made without a connection cannot open and releases null. release hands over
    // ownership once and returns null after that.
    EXPECT_EQ(empty.open(), 2);
    EXPECT_EQ(empty.release(), nullptr);
    QVConnectionListHolder holder{DBConnection(repo.persistence())};
    ASSERT_EQ(holder.open(), 0);
    std::unique_ptr<QVConnectionList> owned(holder.release());
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(holder.release(), nullptr);
    // A QVConnectionList built from the released object, seen as a HandleObj, fetches all three
    // names. dump logs a 38-character rule and the class name.
    QVConnectionList again(*static_cast<HandleObj*>(owned.get()));
    EXPECT_EQ(names(again.fetch(10)), (std::vector<std::string>{"a", "b", "c"}));
    const size_t mark = korvtest::logMark();
    again.dump();
    EXPECT_EQ(korvtest::logSince(mark), (std::vector<std::string>{std::string(38, '='), "QVConnectionList"}));
}

// A row with a NULL manager name ends the batch after the rows read before it and sets the last
// status to 1. The next fetch goes on after that row and finishes the list.
TEST_P(ConnectionCases, ListStopsAtARowWithoutAManagerName)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    // The schema keeps MGR_NAME NOT NULL; a stand-in table holds such a row.
    ASSERT_TRUE(repo.exec("DROP TABLE CONNECTIONS"));
    ASSERT_TRUE(repo.exec("CREATE TABLE CONNECTIONS (CONNECTION_ID INT NOT NULL, NAME VARCHAR(20), "
                          "TYPE VARCHAR(20), MGR_NAME VARCHAR(20) NULL, PORT INT, "
                          "DESCRIPTION VARCHAR(20) NULL)"));
    ASSERT_TRUE(repo.exec("INSERT INTO CONNECTIONS (CONNECTION_ID, NAME, TYPE, MGR_NAME, PORT) VALUES "
                          "(1, 'a', 't', 'h', 1), (2, 'b', 't', NULL, 1), (3, 'c', 't', 'h', 1)"));
    QVConnectionListImp list(DBConnection(repo.persistence()));
    ASSERT_EQ(list.open(), 0);
    std::list<QVConnection> first = list.fetch(5);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.front().getName(), "a");
    EXPECT_EQ(list.getLastStatus(), 1);
    std::list<QVConnection> rest = list.fetch(5); // goes on after the failing row
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest.front().getName(), "c");
    EXPECT_TRUE(list.isDone());
}
