// Keys that compare equal and keys a table holds more than once, compared
// through the whole system on both sort paths (the database's ORDER BY and the
// server's sort): text keys that differ only in trailing blanks, which the
// default truncate-spaces setting makes equal, and NULL keys under a unique
// index. Such rows are paired in the order they come and the confirm step
// files what still differs as duplicates; identical tables end in sync. A
// key that sorts before the one before it still ends a database-sorted pair
// with an error naming both keys, while the server's sort puts it in place.
//
// korvcli runs one pair at a time; a hostile manager in front of the source's
// korvagent (AgentFaultProxy) swaps two rows where a case asks for it.

#include "support/TestDatabases.h"

#include <regex>

#include "AgentFaultProxy.h"
#include "ClientRunTest.h"
#include "FileText.h"

namespace e2etest {

namespace {

using Fault = AgentFaultProxy::Fault;

// What korvcli shows for one run of a pair, and what its report must hold.
struct Outcome {
    const char* status; // "Job Completion Status"
    long long compared, inserts, deletes, updates; // -1: not looked at
    const char* reportPattern; // a regular expression, or null
};

struct KeyCase {
    const char* pair; // compare pair over the table of the same name
    std::string source, target; // the table as each side holds it
    Fault fault; // what the source's agent does to its rows
    Outcome byDatabase, byServer;
};

const char* const kBlanks = "CREATE TABLE blanks (k TEXT PRIMARY KEY, v INTEGER);";
const char* const kNulls = "CREATE TABLE nulls (k TEXT UNIQUE, v INTEGER);";
const char* const kOrder = "CREATE TABLE ordered (k TEXT PRIMARY KEY, v INTEGER);";

const std::vector<KeyCase>& keyCases()
{
    const Outcome inSync{"IN SYNC", -1, 0, 0, 0, nullptr};
    static const std::vector<KeyCase> cases = {
        {"blanks",
         std::string(kBlanks) + "INSERT INTO blanks VALUES ('a', 1), ('a ', 2), ('a  ', 3), ('b', 4);",
         std::string(kBlanks) + "INSERT INTO blanks VALUES ('a', 1), ('a ', 2), ('a  ', 3), ('b', 4);",
         Fault::None,
         {"IN SYNC", 4, 0, 0, 0, nullptr},
         {"IN SYNC", 4, 0, 0, 0, nullptr}},
        // "a" and "a " trade values: the first two pairs differ, and the
        // confirm step finds each key more than once on both sides.
        {"swapped",
         "CREATE TABLE swapped (k TEXT PRIMARY KEY, v INTEGER);"
         "INSERT INTO swapped VALUES ('a', 1), ('a ', 2), ('a  ', 3), ('b', 4);",
         "CREATE TABLE swapped (k TEXT PRIMARY KEY, v INTEGER);"
         "INSERT INTO swapped VALUES ('a', 2), ('a ', 1), ('a  ', 3), ('b', 4);",
         Fault::None,
         {"WITH OOS", 4, 0, 0, 2, "Duplicate out of sync row"},
         {"WITH OOS", 4, 0, 0, 2, "Duplicate out of sync row"}},
        // Two NULL keys against one: the second has no partner.
        {"nulls",
         std::string(kNulls) + "INSERT INTO nulls VALUES (NULL, 1), (NULL, 2), ('b', 3);",
         std::string(kNulls) + "INSERT INTO nulls VALUES (NULL, 1), ('b', 3);",
         Fault::None,
         {"WITH OOS", 3, 1, 0, 0, "Duplicate out of sync row"},
         {"WITH OOS", 3, 1, 0, 0, "Duplicate out of sync row"}},
        {"samenulls",
         "CREATE TABLE samenulls (k TEXT UNIQUE, v INTEGER);"
         "INSERT INTO samenulls VALUES (NULL, 1), (NULL, 2), ('b', 3);",
         "CREATE TABLE samenulls (k TEXT UNIQUE, v INTEGER);"
         "INSERT INTO samenulls VALUES (NULL, 1), (NULL, 2), ('b', 3);",
         Fault::None,
         {"IN SYNC", 3, 0, 0, 0, nullptr},
         {"IN SYNC", 3, 0, 0, 0, nullptr}},
        // The source's agent sends "b" before "a".
        {"ordered",
         std::string(kOrder) + "INSERT INTO ordered VALUES ('a', 1), ('b', 2), ('c', 3), ('d', 4);",
         std::string(kOrder) + "INSERT INTO ordered VALUES ('a', 1), ('b', 2), ('c', 3), ('d', 4);",
         Fault::SwappedRows,
         {"WITH ERRORS", -1, -1, -1, -1,
          "Rows from the source agent at 127\\.0\\.0\\.1:[0-9]+ break the key order: key \\(k=a\\) after key "
          "\\(k=b\\)"},
         inSync},
    };
    return cases;
}

const char* const kServerSorts = "SortedByServer";

} // namespace

class EqualKeyTest : public ClientRunTest {
protected:
    std::vector<std::string> layout() const override
    {
        std::string group = "G1=";
        for (const KeyCase& c : keyCases())
            group += std::string(c.pair) + ":" + c.pair + ",";
        return {"J", group};
    }
    void makeTables() override
    {
        for (const KeyCase& c : keyCases()) {
            korvtest::execSqliteFile(sourceDb_, c.source);
            korvtest::execSqliteFile(targetDb_, c.target);
        }
    }
    int definitionPort(bool source, int managerPort) override
    {
        if (!source)
            return managerPort;
        faults_.reset(new AgentFaultProxy(managerPort, Fault::None));
        return faults_->port();
    }
    void SetUp() override
    {
        ClientRunTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // A profile whose runs have the server sort both sides.
        Call create = call();
        qv__Profile profile;
        soap_default_qv__Profile(create.soap(), &profile);
        profile.profile.name = const_cast<char*>(kServerSorts);
        qv__NameValuePair sortUsing;
        soap_default_qv__NameValuePair(create.soap(), &sortUsing);
        sortUsing.name = qvNameTypeSortUsing;
        sortUsing.value = const_cast<char*>("server");
        profile.attributes.__ptr = &sortUsing;
        profile.attributes.__size = 1;
        qv__ProfileCreateResponse r;
        ASSERT_EQ(soap_call_qv__ProfileCreate(create.soap(), create.url(), nullptr, &profile, r), SOAP_OK);
    }
    void TearDown() override
    {
        ClientRunTest::TearDown();
        faults_.reset();
    }

    std::unique_ptr<AgentFaultProxy> faults_;
};

TEST_P(EqualKeyTest, EqualAndRepeatedKeysArePairedInTheOrderTheyCome)
{
    for (const KeyCase& c : keyCases()) {
        for (bool serverSorts : {false, true}) {
            SCOPED_TRACE(std::string(c.pair) + (serverSorts ? ", sorted by the server" : ", sorted by the database"));
            const Outcome& expected = serverSorts ? c.byServer : c.byDatabase;
            faults_->setFault(c.fault);
            std::vector<std::string> args = {"-j", "J", "-g", "G1", "-c", c.pair, "-w"};
            if (serverSorts)
                args.insert(args.end(), {"-rP", kServerSorts});
            const ClientResult r = korvcli(args);
            EXPECT_NE(r.out.find(line("Job Completion Status", expected.status)), std::string::npos) << r.out << r.err;
            if (c.fault != Fault::None)
                EXPECT_TRUE(faults_->faulted()) << "the source's rows were not swapped";
            const std::pair<const char*, long long> figures[] = {{"Number of Rows Compared", expected.compared},
                                                                 {"Number of Inserts Out Of Sync", expected.inserts},
                                                                 {"Number of Deletes Out Of Sync", expected.deletes},
                                                                 {"Number of Updates Out Of Sync", expected.updates}};
            for (const auto& [label, value] : figures)
                if (value >= 0)
                    EXPECT_NE(r.out.find(line(label, std::to_string(value))), std::string::npos) << label << "\n"
                                                                                                 << r.out;
            const RunNumbers id = printedRunId(r.out);
            ASSERT_NE(id.run, 0) << r.out;
            const std::vector<Finished> pairs = finishedById({id.run, 0, 0}, 3);
            ASSERT_EQ(pairs.size(), 1u);
            const std::string report = readFile(pairs[0].reportFile);
            if (expected.reportPattern)
                EXPECT_TRUE(std::regex_search(report, std::regex(expected.reportPattern))) << report;
            EXPECT_EQ(serverSorts, report.find("Sort Data Using: server\n") != std::string::npos) << report;
            EXPECT_EQ(report.find("duplicate key"), std::string::npos) << report;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Repository, EqualKeyTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return "Sqlite"; });

} // namespace e2etest
