// The column mapping and the validation against the stand-in agent manager
// korvagent on loopback: descriptions and catalogues as a real agent sends
// them, agent failures, and a mapped pair that validates.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "KorvagentFixture.h"
#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/compare/mapping/SystemMapping.h"
#include "app/korvessa2_0/compare/mapping/Validation.h"
#include "app/korvessa2_0/run/report/ValidationErrors.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"

namespace {

class AgentEnvironment : public ::testing::Environment {
public:
    // The sync table singleton is created once before the first test of the program and destroyed
    // after the last, so every agent in every test shares one instance; the argument 11 is passed
    // as it stands.
    void SetUp() override { RHSAgentSyncTable::instance(11); }
    void TearDown() override { RHSAgentSyncTable::destroyInstance(); }
};
// Google Test takes ownership of the environment, and this namespace-scope initializer runs during
// static initialization, so the environment is registered before RUN_ALL_TESTS starts.
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new AgentEnvironment);

using Names = std::vector<std::string>;

// Joins each pair as source name, "=", target name, keeping list order, so a whole mapping
// compares in one EXPECT_EQ and a failure prints readable names; a pair of NAME and name becomes
// "NAME=name".
Names pairNames(const SystemMapping::ColumnPairs& pairs)
{
    Names names;
    for (const auto& p : pairs)
        names.push_back(p.first.getName() + "=" + p.second.getName());
    return names;
}

// Same idea for a single column list; an empty list gives an empty vector, which is what the
// expected lists default to.
Names columnNames(const SystemMapping::Columns& columns)
{
    Names names;
    for (const auto& c : columns)
        names.push_back(c.getName());
    return names;
}

QVConnection connectionTo(uint16_t port)
{
    QVConnection connection;
    connection.setMgrName("127.0.0.1");
    connection.setPort(port);
    connection.setType("sarvex");
    return connection;
}

// One database with the tables of every check, one manager, and one logged-on
// agent per side.
class MappingKorvagent : public ::testing::Test {
protected:
    // The database is built once for the whole suite: S and T share ID and differ only in the case
    // of NAME/name and Code/CODE, each has one column the other lacks (GONE, EXTRA), and LS/LT
    // hold a single BLOB besides the key; tests only read these tables.
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        const std::string db = dir_->file("tables.db");
        sqliteExec(db, "CREATE TABLE S (ID INTEGER PRIMARY KEY, NAME TEXT, Code TEXT, GONE TEXT);"
                       "CREATE TABLE T (ID INTEGER PRIMARY KEY, name TEXT, CODE TEXT, EXTRA TEXT);"
                       "CREATE TABLE LS (ID INTEGER PRIMARY KEY, DATA BLOB);"
                       "CREATE TABLE LT (ID INTEGER PRIMARY KEY, DATA BLOB);");
        manager_ = new ManagerProcess(db, dir_->path());
    }
    // Deleted in the reverse order of creation: the manager before the directory it was given.
    static void TearDownTestSuite()
    {
        delete manager_;
        delete dir_;
    }

    // Each test gets two fresh agents on the same manager; the third logon argument is true only
    // for the source agent, and a non-empty datatype catalogue is required because the mapping
    // behaves differently on an empty one.
    void SetUp() override
    {
        connection_ = connectionTo(manager_->port());
        src_ = std::make_unique<RHSAgent>(RHSAgent::KindMeta, QVMgr(connection_));
        targ_ = std::make_unique<RHSAgent>(RHSAgent::KindMeta, QVMgr(connection_));
        for (RHSAgent* agent : {src_.get(), targ_.get()}) {
            // A fatal failure here returns from SetUp and Google Test then skips the test body,
            // but TearDown still runs on the already created agents.
            ASSERT_TRUE(agent->start()) << agent->getErrorText();
            ASSERT_TRUE(agent->logon("user", "", agent == src_.get())) << agent->getErrorText();
            ASSERT_FALSE(agent->getDatatypes().isEmpty());
        }
    }
    // Both agents exist by now, since they are created before any assertion in SetUp, so hangup is
    // reached even after a failed start or logon.
    void TearDown() override
    {
        src_->hangup();
        targ_->hangup();
    }

    // Both system-mapped flags are set, so build maps the key and the columns; "main" is the
    // schema name SQLite gives its primary database.
    static QVComparePair pairOf(const char* srcTable, const char* targTable)
    {
        QVComparePair pair;
        pair.setSrcSchemaName("main");
        pair.setSrcTableName(srcTable);
        pair.setTargSchemaName("main");
        pair.setTargTableName(targTable);
        pair.setColsSystemMapped(true);
        pair.setPkeySystemMapped(true);
        return pair;
    }

    // The pair with its mapping applied.
    QVComparePair mappedPair(const char* srcTable, const char* targTable)
    {
        // EXPECT rather than ASSERT because ASSERT macros only work in functions returning void;
        // on a failed build the pair is still returned, with whatever applyTo makes of it.
        QVComparePair pair = pairOf(srcTable, targTable);
        SystemMapping mapping(src_.get(), targ_.get(), connection_, connection_, pair);
        EXPECT_EQ(mapping.build(nullptr, nullptr), 0) << mapping.getErrorMessage();
        mapping.applyTo(pair);
        return pair;
    }

    static TempDir* dir_;
    static ManagerProcess* manager_;
    QVConnection connection_;
    std::unique_ptr<RHSAgent> src_;
    std::unique_ptr<RHSAgent> targ_;
};

TempDir* MappingKorvagent::dir_ = nullptr;
ManagerProcess* MappingKorvagent::manager_ = nullptr;

} // namespace

TEST_F(MappingKorvagent, SystemMappedKeysAndColumns)
{
    // A literal pair named LIT is added before mapping so the end of the test can show that
    // applyTo keeps literal pairs untouched.
    QVComparePair pair = pairOf("S", "T");
    pair.getLiteralColumnPairs().append(QVColumnPair());
    pair.getLiteralColumnPairs().at(0).getSrc().setName("LIT");
    SystemMapping mapping(src_.get(), targ_.get(), connection_, connection_, pair);
    ASSERT_EQ(mapping.build(nullptr, nullptr), 0) << mapping.getErrorMessage();
    // ID is the only primary key column, so it is the single key pair and is left out of the
    // column pairs; "PRIMARY" is the index name the agent reports for it.
    EXPECT_EQ(pairNames(mapping.getKeyPairs()), (Names{"ID=ID"}));
    EXPECT_EQ(mapping.getSrcPkeyName(), "PRIMARY");
    EXPECT_EQ(mapping.getTargPkeyName(), "PRIMARY");
    // NAME and Code find name and CODE by case-insensitive lookup, in source column order; GONE
    // and EXTRA have no partner and land in the omitted lists.
    EXPECT_EQ(pairNames(mapping.getColumnPairs()), (Names{"NAME=name", "Code=CODE"}));
    EXPECT_EQ(columnNames(mapping.getSrcOmitted()), (Names{"GONE"}));
    EXPECT_EQ(columnNames(mapping.getTargOmitted()), (Names{"EXTRA"}));

    // A placeholder hash pair is added first: if applyTo appended instead of replacing, the size
    // would be 3 rather than 2.
    pair.getHashColumnPairs().append(QVColumnPair());
    ASSERT_TRUE(mapping.applyTo(pair));
    ASSERT_EQ(pair.getHashColumnPairs().size(), 2u) << "the old hash pairs are replaced";
    const QVColumnPair& code = pair.getHashColumnPairs().at(1);
    EXPECT_EQ(code.getSrc().getName(), "Code");
    EXPECT_EQ(code.getTarg().getName(), "CODE");
    // The datatype name and number are the ones the agent reports for the TEXT column, not the
    // type declared in SQLite.
    EXPECT_EQ(code.getSrc().getDatatype(), "VARCHAR2");
    EXPECT_EQ(code.getTarg().getDatatypeNumber(), 3001);
    EXPECT_EQ(code.getSrc().getFormat(), QVFormat::String);
    ASSERT_EQ(pair.getKeyColumnPairs().size(), 1u);
    EXPECT_EQ(pair.getKeyColumnPairs().at(0).getSrc().getFormat(), QVFormat::Number);
    EXPECT_EQ(pair.getSrcPkeyName(), "PRIMARY");
    EXPECT_EQ(pair.getTargPkeyName(), "PRIMARY");
    ASSERT_EQ(pair.getLiteralColumnPairs().size(), 1u) << "compare pairs are left alone";
    EXPECT_EQ(pair.getLiteralColumnPairs().at(0).getSrc().getName(), "LIT");
}

TEST_F(MappingKorvagent, OmittedAndUserKeyColumnsAreInNoList)
{
    // NAME is omitted by the user and the key is given by the user with system key mapping off, so
    // ID and NAME must appear in no list and both key names stay empty.
    QVComparePair pair = pairOf("S", "T");
    pair.getOmittedColumns().append(QVColumn("NAME"));
    pair.setPkeySystemMapped(false);
    pair.getKeyColumnPairs().append(QVColumnPair(QVColumn("ID"), QVColumn("ID")));
    SystemMapping mapping(src_.get(), targ_.get(), connection_, connection_, pair);
    ASSERT_EQ(mapping.build(nullptr, nullptr), 0) << mapping.getErrorMessage();
    EXPECT_TRUE(mapping.getKeyPairs().empty());
    EXPECT_EQ(mapping.getSrcPkeyName(), "");
    EXPECT_EQ(mapping.getTargPkeyName(), "");
    EXPECT_EQ(pairNames(mapping.getColumnPairs()), (Names{"Code=CODE"}));
    EXPECT_EQ(columnNames(mapping.getSrcOmitted()), (Names{"GONE"}));
    EXPECT_EQ(columnNames(mapping.getTargOmitted()), (Names{"EXTRA"}));
}

TEST_F(MappingKorvagent, MappedPairValidates)
{
    // A pair mapped from S and T is validated with no findings; the status values 16 and 15 are
    // compared as they stand.
    QVComparePair pair = mappedPair("S", "T");
    Validation validation(src_.get(), targ_.get(), pair);
    EXPECT_EQ(validation.validate(nullptr, nullptr), 0);
    EXPECT_TRUE(validationErrors(validation.findings()).isEmpty());
    ASSERT_EQ(validation.getSrcKeyColumns().size(), 1u);
    EXPECT_EQ(validation.getSrcKeyColumns()[0].getStatus(), 16);
    EXPECT_EQ(validation.getTargKeyColumns()[0].getStatus(), 16);
    ASSERT_EQ(validation.getSrcColumns().size(), 2u);
    for (const auto* list : {&validation.getSrcColumns(), &validation.getTargColumns()})
        for (const ValidationColumn& column : *list)
            EXPECT_EQ(column.getStatus(), 15) << column.getName();
}

TEST_F(MappingKorvagent, CompareColumnOnABlobTakesIsLob)
{
    // LS and LT give ID as the key and DATA as the only hash pair; moving DATA to the literal
    // pairs makes it a compare column, which validation must then flag as a LOB on both sides.
    QVComparePair pair = mappedPair("LS", "LT");
    ASSERT_EQ(pair.getHashColumnPairs().size(), 1u);
    pair.getLiteralColumnPairs().append(pair.getHashColumnPairs().at(0));
    pair.getHashColumnPairs().resize(0);
    Validation validation(src_.get(), targ_.get(), pair);
    EXPECT_EQ(validation.validate(nullptr, nullptr), 0);
    ASSERT_EQ(validation.getSrcColumns().size(), 1u);
    EXPECT_TRUE(validation.getSrcColumns()[0].isLob());
    EXPECT_TRUE(validation.getTargColumns()[0].isLob());
}

TEST_F(MappingKorvagent, ValidationFailures)
{
    // result is what validate returns, code and params describe the single finding expected from
    // it.
    struct Case {
        const char* what;
        const char* srcTable;
        const char* targTable;
        void (*change)(QVComparePair&);
        int result;
        int code;
        std::vector<std::string> params;
    } cases[] = {
        {"no source table", "NOPE", "T", [](QVComparePair&) {}, 8, 190, {"main.NOPE"}},
        {"no target table", "S", "NOPE", [](QVComparePair&) {}, 9, 191, {"main.NOPE"}},
        {"a user key missing on the target",
         "S",
         "T",
         [](QVComparePair& p) {
             p.setSrcPkeyName("");
             p.setTargPkeyName("");
             p.getKeyColumnPairs().at(0).getTarg().setName("MISSING");
         },
         5,
         186,
         {"MISSING", "main.T"}},
        {"no key pairs",
         "S",
         "T",
         [](QVComparePair& p) {
             p.setSrcPkeyName("");
             p.setTargPkeyName("");
             p.getKeyColumnPairs().resize(0);
         },
         21,
         202,
         {}},
        {"a source index that is gone", "S", "T", [](QVComparePair& p) { p.setSrcPkeyName("PK1"); }, 10, 192, {"PK1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a real mapping of S and T and then breaks one thing, so the key
        // pairs, hash pairs and key names come from the live tables.
        QVComparePair pair = mappedPair("S", "T");
        pair.setSrcTableName(c.srcTable);
        pair.setTargTableName(c.targTable);
        c.change(pair);
        Validation validation(src_.get(), targ_.get(), pair);
        EXPECT_EQ(validation.validate(nullptr, nullptr), c.result);
        SoapError message = validationErrors(validation.findings());
        ASSERT_EQ(message.getElements().size(), 1u);
        const ErrorElement element = message.getElements()[0];
        EXPECT_EQ(element.getCode(), c.code);
        std::vector<std::string> params;
        for (int i = 0; i < element.getParamCount(); ++i)
            params.push_back(element.getParamValue(i));
        EXPECT_EQ(params, c.params);
        // Extra checks by result: for 5 the target key column is given status 3, for 10 the target
        // key is still checked, and for 8 and 9 no columns are read at all.
        if (c.result == 5) {
            EXPECT_EQ(validation.getTargKeyColumns()[0].getStatus(), 3);
        }
        if (c.result == 10) {
            EXPECT_EQ(validation.getTargKeyColumns()[0].getStatus(), 16) << "the target index was checked";
        }
        if (c.result == 8 || c.result == 9) {
            EXPECT_TRUE(validation.getSrcColumns().empty());
        }
    }
}

TEST_F(MappingKorvagent, SourceAgentThatDidNotStart)
{
    // A loopback port that is bound and never listened on refuses every
    // connection for as long as the socket stays open.
    int reserved = socket(AF_INET, SOCK_STREAM, 0);
    // The address is value-initialized, so bind uses port 0 and the kernel picks a free loopback
    // port; getsockname then reads back which one.
    ASSERT_GE(reserved, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(reserved, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(reserved, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // getsockname returns the port in network byte order, hence ntohs before building the
    // connection.
    QVConnection down = connectionTo(ntohs(address.sin_port));
    RHSAgent srcAgent(RHSAgent::KindMeta, QVMgr(down));
    EXPECT_FALSE(srcAgent.start());
    RHSAgent targAgent(RHSAgent::KindMeta, QVMgr(connection_));
    QVComparePair pair = pairOf("S", "T");

    // The source agent never started; build returns 1, marks side 0 and copies the code and
    // message from the source agent, and the target agent's last error staying RHSErrorNone shows
    // it was never called.
    SystemMapping mapping(&srcAgent, &targAgent, down, connection_, pair);
    EXPECT_EQ(mapping.build(nullptr, nullptr), 1);
    EXPECT_EQ(mapping.getErrorSide(), 0);
    EXPECT_EQ(mapping.getErrorCode(), static_cast<int>(srcAgent.getLastError()));
    EXPECT_NE(mapping.getErrorCode(), 0);
    EXPECT_EQ(mapping.getErrorMessage(), srcAgent.getLastErrorMessage());
    EXPECT_EQ(targAgent.getLastError(), RHSErrorNone) << "the target agent is never asked";
    EXPECT_TRUE(mapping.getColumnPairs().empty());

    // Validation fails the same way: return 1, first finding code 26 with the source agent's
    // message as parameter 1, and again no call to the target.
    Validation validation(&srcAgent, &targAgent, pair);
    EXPECT_EQ(validation.validate(nullptr, nullptr), 1);
    SoapError message = validationErrors(validation.findings());
    ASSERT_FALSE(message.getElements().empty());
    EXPECT_EQ(message.getElements()[0].getCode(), 26);
    EXPECT_EQ(std::string(message.getElements()[0].getParamValue(1)), srcAgent.getLastErrorMessage());
    EXPECT_EQ(targAgent.getLastError(), RHSErrorNone);
    // The socket stays open up to here so the port cannot be taken by another listener while the
    // source agent is being used.
    close(reserved);
}
