// The system mapping and validation operations against the built server and
// two stand-in agent managers on loopback, each serving its own SQLite file:
// which agents a call starts and ends, the mapping, the validation answers
// and the stored validation status.
#include <signal.h>

#include <memory>

#include "ComparePairClient.h"
#include "FreePort.h"
#include "KorvagentFixture.h"

namespace {

using namespace cptest;

// Fixture for the system mapping and validation tests. SetUp gives each test two SQLite files, a
// manager process for each, a metadata session, the connections "src" and "targ", and an empty
// group "G". The helpers below all send their requests in that one session, meta_.
class ComparePairAgentTest : public deftest::DefinitionServiceTest {
protected:
    void SetUp() override
    {
        deftest::DefinitionServiceTest::SetUp();
        // The base SetUp may skip the test or fail fatally. Returning here keeps the managers and
        // connections from being set up against a server that is not there.
        if (IsSkipped() || HasFatalFailure())
            return;
        srcDb_ = dbs_.file("src.db");
        targDb_ = dbs_.file("targ.db");
        // The case differences are deliberate. S has NAME, Code and GONE, and M has name, CODE and
        // EXTRA, so the mapping test expects NAME=name and Code=CODE, with GONE and EXTRA left
        // out. Table T is on both sides, with one row in the source only.
        sqliteExec(srcDb_, "CREATE TABLE S (ID INTEGER PRIMARY KEY, NAME TEXT, Code TEXT, GONE TEXT);"
                           "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, AMOUNT INTEGER);"
                           "INSERT INTO T VALUES (1, 'a', 10);");
        sqliteExec(targDb_, "CREATE TABLE M (ID INTEGER PRIMARY KEY, name TEXT, CODE TEXT, EXTRA TEXT);"
                            "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, AMOUNT INTEGER);");
        // Each manager gets its own log directory. agentsStarted and allAgentsGone count agents
        // from the process ids logged there.
        srcManager_ = std::make_unique<ManagerProcess>(srcDb_, dbs_.makeDir("srclog"));
        targManager_ = std::make_unique<ManagerProcess>(targDb_, dbs_.makeDir("targlog"));
        // If either manager failed to start, SetUp stops here, before any connection is registered
        // with its port.
        ASSERT_FALSE(HasFailure());
        meta_ = metaSessionStart();
        connection("src", srcManager_->port());
        connection("targ", targManager_->port());
        Call c = call(meta_);
        qv__Group group;
        soap_default_qv__Group(c.soap(), &group);
        // makeGroup returns a pointer, and its element is copied into the request's group field.
        group.group = *makeGroup(c.soap(), "G");
        qv__GroupCreateResponse r;
        ASSERT_EQ(soap_call_qv__GroupCreate(c.soap(), c.url(), nullptr, &group, r), SOAP_OK);
    }
    void TearDown() override
    {
        // The base teardown runs first. The manager processes are released only after it.
        deftest::DefinitionServiceTest::TearDown();
        srcManager_.reset();
        targManager_.reset();
    }

    void connection(const char* name, uint16_t port)
    {
        Call c = call(meta_);
        qv__Connection conn;
        soap_default_qv__Connection(c.soap(), &conn);
        conn.conn.name = const_cast<char*>(name);
        conn.conn.mgr_name = const_cast<char*>("127.0.0.1");
        conn.conn.port = port;
        conn.conn.type = const_cast<char*>("sarvex");
        // The options array lives on this stack frame. That is enough, because conn.options points
        // into it only until the call at the end of this function has sent the request.
        qv__NameValuePair options[2];
        for (qv__NameValuePair& option : options)
            soap_default_qv__NameValuePair(c.soap(), &option);
        options[0].name = static_cast<qv__NameTypes>(1);
        options[0].value = const_cast<char*>("user");
        options[1].name = static_cast<qv__NameTypes>(2);
        options[1].value = const_cast<char*>("secret");
        conn.options.__ptr = options;
        conn.options.__size = 2;
        qv__ConnectionCreateResponse r;
        ASSERT_EQ(soap_call_qv__ConnectionCreate(c.soap(), c.url(), nullptr, &conn, r), SOAP_OK);
    }
    // The response to the create is not read. The new pair's id is found by reading group "G" back
    // and taking the first pair whose name matches spec.name. If none matches, the helper adds a
    // non-fatal failure and returns 0.
    unsigned create(const PairSpec& spec)
    {
        Call c = call(meta_);
        qv__ComparePairCreateResponse r;
        EXPECT_EQ(soap_call_qv__ComparePairCreate(c.soap(), c.url(), nullptr, makeGroup(c.soap(), "G"),
                                                  makePair(c.soap(), spec), r),
                  SOAP_OK);
        Call get = call(meta_);
        qv__GroupGetResponse g;
        EXPECT_EQ(soap_call_qv__GroupGet(get.soap(), get.url(), nullptr, const_cast<char*>("G"), g), SOAP_OK);
        // g.group is checked on every pass, so a GroupGet response without a group ends the loop
        // at once.
        for (int i = 0; g.group && i < g.group->compare_pairs.__size; ++i)
            if (std::string(g.group->compare_pairs.__ptr[i].name) == spec.name)
                return g.group->compare_pairs.__ptr[i].id;
        ADD_FAILURE() << "not stored: " << spec.name;
        return 0;
    }
    // A "meta" agent kept in the test's metadata session.
    uint64_t connStart(const char* name, uint16_t port, bool isSource)
    {
        // The handle from ConnStart is what mappingById takes as src or targ. isSource tells the
        // server which side the agent is for.
        Call c = call(meta_);
        qv__Connection conn;
        soap_default_qv__Connection(c.soap(), &conn);
        conn.conn.name = const_cast<char*>(name);
        conn.conn.mgr_name = const_cast<char*>("127.0.0.1");
        conn.conn.port = port;
        conn.conn.type = const_cast<char*>("sarvex");
        qv__ConnStartResponse r;
        EXPECT_EQ(soap_call_qv__ConnStart(c.soap(), c.url(), nullptr, &conn, isSource, r), SOAP_OK);
        return r.conn_handle;
    }
    // Agents the two managers have started so far.
    size_t agentsStarted() const
    {
        // The two logs are summed, so a call that starts one agent per side raises the count by 2.
        return loggedAgentPids(dbs_.file("srclog")).size() + loggedAgentPids(dbs_.file("targlog")).size();
    }
    bool allAgentsGone() const
    {
        // An agent whose process still exists makes this false. With no logged agents at all, it
        // is true.
        for (const char* log : {"srclog", "targlog"})
            for (pid_t pid : loggedAgentPids(dbs_.file(log)))
                if (!processGone(pid))
                    return false;
        return true;
    }

    // dbs_ is declared before the managers, so it is destroyed after them. Both database files and
    // both log directories are inside it.
    TempDir dbs_{"korv-cpagent"};
    std::string srcDb_;
    std::string targDb_;
    std::unique_ptr<ManagerProcess> srcManager_;
    std::unique_ptr<ManagerProcess> targManager_;
    uint64_t meta_ = 0;
};

// Pair "m" compares S with M and asks the server to map both keys and columns. keys and hash are
// cleared so that no explicit mapping goes with it.
PairSpec systemMapped()
{
    PairSpec spec;
    spec.name = "m";
    spec.srcTable = "S";
    spec.targTable = "M";
    spec.pkeySystemMapped = spec.colsSystemMapped = true;
    spec.keys.clear();
    spec.hash.clear();
    return spec;
}

// Flattens the pairs to "src=targ" strings for a single comparison. The mapping method of each
// pair is checked as well, and a failure names the pair it is about.
Names columnPairs(const qv__ArrayOfColumnPair& pairs, qv__MappingMethod method)
{
    Names names;
    for (int i = 0; i < pairs.__size; ++i) {
        names.push_back(std::string(pairs.__ptr[i].src.name) + "=" + pairs.__ptr[i].targ.name);
        EXPECT_EQ(pairs.__ptr[i].mapping_method, method) << names.back();
    }
    return names;
}

// The flags and the mapping are copied from the response whatever the call's status is. Tests read
// them only after checking answer.status.
struct Mapping {
    Answer answer;
    bool keys = false;
    bool columns = false;
    qv__ComparePairSystemMapping* mapping = nullptr;
};

// src and targ are connection handles; a value of 0 is what leads to per-call agents in the tests.
// The group is built with nullptr for its two connection arguments, unlike in validate.
Mapping mappingById(Call& c, unsigned id, uint64_t src, uint64_t targ)
{
    qv__ComparePairGetSystemMappingByIdResponse r;
    Mapping m;
    m.answer = answerOf(soap_call_qv__ComparePairGetSystemMappingById(
                            c.soap(), c.url(), nullptr, makeGroup(c.soap(), "G", nullptr, nullptr), id, src, targ, r),
                        c);
    m.keys = r.has_valid_keys_mapping;
    m.columns = r.has_valid_cols_mapping;
    m.mapping = r.mapping;
    return m;
}

struct Validated {
    Answer answer;
    qv__ValidationStatus status;
};

// The pair is found by id in group "G". The two leading zeros are sent as given.
Validated validateById(Call& c, unsigned id)
{
    qv__ComparePairValidateByIdResponse r;
    Validated v;
    v.answer = answerOf(soap_call_qv__ComparePairValidateById(c.soap(), c.url(), nullptr, 0, 0,
                                                              makeGroup(c.soap(), "G", nullptr, nullptr), id, r),
                        c);
    v.status = r.status;
    return v;
}

// The pair itself goes in the request, unlike in validateById. src picks the group's source
// connection, which lets a test aim at "dead".
Validated validate(Call& c, const PairSpec& spec, const char* src = "src")
{
    qv__ComparePairValidateResponse r;
    Validated v;
    v.answer = answerOf(soap_call_qv__ComparePairValidate(c.soap(), c.url(), nullptr, 0, 0,
                                                          makeGroup(c.soap(), "G", src), makePair(c.soap(), spec), r),
                        c);
    v.status = r.status;
    return v;
}

} // namespace

TEST_P(ComparePairAgentTest, SystemMappingByIdAndTheAgentsItStarts)
{
    // Two stored pairs: "m", which is system-mapped, and the default PairSpec, which is not.
    const unsigned mapped = create(systemMapped());
    const unsigned plain = create(PairSpec());
    Call c = call(meta_);

    // Nothing system-mapped: answered at once, the handles are not looked at.
    Mapping none = mappingById(c, plain, 12345, 67890);
    ASSERT_EQ(none.answer.status, SOAP_OK);
    EXPECT_FALSE(none.keys || none.columns);
    ASSERT_TRUE(none.mapping);
    EXPECT_EQ(none.mapping->keys.__size + none.mapping->columns.__size, 0);
    // No agents were started, which shows the answer came without any manager being contacted.
    EXPECT_EQ(agentsStarted(), 0u);

    // Both handles given, neither an agent of the session: nothing starts.
    Mapping unknown = mappingById(c, mapped, 12345, 67890);
    // Exactly one error, with "Connection" as its only parameter.
    EXPECT_EQ(unknown.answer.codes, (std::vector<int>{4}));
    EXPECT_EQ(unknown.answer.params, (Names{"Connection"}));
    EXPECT_EQ(agentsStarted(), 0u);

    // One handle 0: an agent per side for this call only.
    Mapping m = mappingById(c, mapped, 0, 67890);
    ASSERT_EQ(m.answer.status, SOAP_OK) << (m.answer.codes.empty() ? 0 : m.answer.codes[0]);
    // One agent per manager, so 0 + 2 = 2.
    EXPECT_EQ(agentsStarted(), 2u);
    EXPECT_TRUE(allAgentsGone()) << "agents of the call end with it";
    EXPECT_TRUE(m.keys && m.columns);
    ASSERT_TRUE(m.mapping);
    // Keys are matched literally as ID=ID, and both primary keys are reported as "PRIMARY".
    EXPECT_EQ(columnPairs(m.mapping->keys, qvMappingMethodLiteral), (Names{"ID=ID"}));
    EXPECT_STREQ(m.mapping->src_pkey_name, "PRIMARY");
    EXPECT_STREQ(m.mapping->targ_pkey_name, "PRIMARY");
    // Columns are paired regardless of letter case, in the source's column order, as the SetUp
    // schema gives them. GONE and EXTRA have no counterpart and are listed as omitted.
    EXPECT_EQ(columnPairs(m.mapping->columns, qvMappingMethodHash), (Names{"NAME=name", "Code=CODE"}));
    ASSERT_EQ(m.mapping->src_omitted.__size, 1);
    EXPECT_STREQ(m.mapping->src_omitted.__ptr[0].name, "GONE");
    ASSERT_EQ(m.mapping->targ_omitted.__size, 1);
    EXPECT_STREQ(m.mapping->targ_omitted.__ptr[0].name, "EXTRA");
    ASSERT_TRUE(m.mapping->keys.__ptr[0].src.format);
    // ID is declared INTEGER, so its comparison format is number.
    EXPECT_EQ(*m.mapping->keys.__ptr[0].src.format, qvComparisonFormatNumber);

    // The session's own agents: nothing new starts, and they stay.
    const uint64_t src = connStart("src", srcManager_->port(), true);
    const uint64_t targ = connStart("targ", targManager_->port(), false);
    ASSERT_EQ(agentsStarted(), 4u);
    Mapping kept = mappingById(c, mapped, src, targ);
    ASSERT_EQ(kept.answer.status, SOAP_OK);
    EXPECT_TRUE(kept.keys && kept.columns);
    // Passing the session's handles reuses those agents, so the count stays at 4.
    EXPECT_EQ(agentsStarted(), 4u);
    const std::vector<pid_t> pids = loggedAgentPids(dbs_.file("srclog"));
    ASSERT_EQ(pids.size(), 2u);
    // pids[0] is the agent of the earlier per-call mapping and pids[1] is the session's agent.
    // kill with signal 0 returns 0 only while that process exists.
    EXPECT_EQ(kill(pids[1], 0), 0) << "the session's agent is still there";
}

TEST_P(ComparePairAgentTest, CreateFixesFormatsFromTheKeptCatalogues)
{
    // Any call that logs an agent on keeps its manager's catalogue.
    const unsigned mapped = create(systemMapped());
    Call c = call(meta_);
    // Handles 0 and 0 make the server start agents for this one call.
    ASSERT_EQ(mappingById(c, mapped, 0, 0).answer.status, SOAP_OK);

    // This pair is created after the catalogues are kept, so its formats come from them. The
    // source key ID INTEGER gives number, and the first target column NAME TEXT gives string.
    const unsigned id = create(PairSpec());
    const std::vector<int> full = {2147483647};
    Got got = getById(c, "G", id, &full);
    ASSERT_TRUE(got.pair);
    ASSERT_EQ(got.pair->pkey.__size, 1);
    ASSERT_TRUE(got.pair->pkey.__ptr[0].src.format);
    EXPECT_EQ(*got.pair->pkey.__ptr[0].src.format, qvComparisonFormatNumber);
    ASSERT_EQ(got.pair->columns.__size, 2);
    ASSERT_TRUE(got.pair->columns.__ptr[0].targ.format);
    EXPECT_EQ(*got.pair->columns.__ptr[0].targ.format, qvComparisonFormatString);
}

TEST_P(ComparePairAgentTest, ValidationAnswersAndTheStoredStatus)
{
    const unsigned id = create(PairSpec());
    Call c = call(meta_);
    const std::vector<int> lite = {1};

    Validated ok = validateById(c, id);
    ASSERT_EQ(ok.answer.status, SOAP_OK) << (ok.answer.codes.empty() ? 0 : ok.answer.codes[0]);
    EXPECT_EQ(ok.status.status, qvValidationStatusOK) << errorText(ok.status.error);
    EXPECT_FALSE(ok.status.error);
    EXPECT_EQ(ok.status.source_columns.__size, 0);
    // Validating by id stores the pair's status and date. tm_year counts from 1900, so a value
    // above 100 means after the year 2000.
    Got stored = getById(c, "G", id, &lite);
    ASSERT_TRUE(stored.pair);
    EXPECT_EQ(stored.pair->compare_pair.status, qvCPStatusValidated);
    ASSERT_TRUE(stored.pair->compare_pair.validation_date);
    EXPECT_GT(stored.pair->compare_pair.validation_date->tm_year, 100);

    ASSERT_EQ(validateById(c, id).answer.status, SOAP_OK);
    // The handle is compared before and after a second validation with the same result.
    EXPECT_EQ(getById(c, "G", id, &lite).pair->handle, stored.pair->handle) << "an unchanged status is not stored";

    // A failed check is an answer, not a fault.
    sqliteExec(targDb_, "ALTER TABLE T DROP COLUMN AMOUNT;");
    Validated dropped = validate(c, PairSpec());
    ASSERT_EQ(dropped.answer.status, SOAP_OK) << (dropped.answer.codes.empty() ? 0 : dropped.answer.codes[0]);
    EXPECT_EQ(dropped.status.status, qvValidationStatusRemoteSchema) << errorText(dropped.status.error);
    ASSERT_TRUE(dropped.status.error);
    EXPECT_EQ(dropped.status.error->err_code, 186);
    ASSERT_EQ(dropped.status.error->err_params.__size, 2);
    EXPECT_EQ(errorText(dropped.status.error), "186(AMOUNT, main.T)") << "the table as the agent is asked for it";
    // The second target column is AMOUNT. It carries its own schema status and an error code of
    // its own, separate from the pair's.
    ASSERT_EQ(dropped.status.target_columns.__size, 2);
    EXPECT_STREQ(dropped.status.target_columns.__ptr[1].column.name, "AMOUNT");
    EXPECT_EQ(dropped.status.target_columns.__ptr[1].status, qvValidationStatusRemoteSchema);
    ASSERT_TRUE(dropped.status.target_columns.__ptr[1].error);
    EXPECT_EQ(dropped.status.target_columns.__ptr[1].error->err_code, 168);

    ASSERT_EQ(validateById(c, id).answer.status, SOAP_OK);
    // By id, the failed check is stored on the pair as its status.
    EXPECT_EQ(getById(c, "G", id, &lite).pair->compare_pair.status, qvCPStatusDesignTimeValidationFailed);

    // A missing table: the validation says so; by id the description fails.
    sqliteExec(targDb_, "DROP TABLE T;");
    Validated gone = validate(c, PairSpec());
    ASSERT_EQ(gone.answer.status, SOAP_OK);
    EXPECT_EQ(gone.status.status, qvValidationStatusRemoteSchema);
    ASSERT_TRUE(gone.status.error);
    EXPECT_EQ(gone.status.error->err_code, 191);
    Validated fault = validateById(c, id);
    // Exactly one fault code, and its first parameter is "102".
    EXPECT_EQ(fault.answer.codes, (std::vector<int>{27}));
    ASSERT_FALSE(fault.answer.params.empty());
    EXPECT_EQ(fault.answer.params[0], "102");
    // The agents started for the faulting call have ended as well.
    EXPECT_TRUE(allAgentsGone());
}

TEST_P(ComparePairAgentTest, RequestVariantsAndAnAgentThatCannotStart)
{
    Call c = call(meta_);
    qv__ComparePairGetSystemMappingResponse r;
    // The pair is sent in the request, and handles 0 and 0 give per-call agents. The mapping
    // matches that of the stored pair "m".
    ASSERT_EQ(soap_call_qv__ComparePairGetSystemMapping(c.soap(), c.url(), nullptr, makeGroup(c.soap(), "G"),
                                                        makePair(c.soap(), systemMapped()), 0, 0, r),
              SOAP_OK);
    ASSERT_TRUE(r.mapping);
    EXPECT_EQ(columnPairs(r.mapping->columns, qvMappingMethodHash), (Names{"NAME=name", "Code=CODE"}));

    // The request's pair is checked as a create checks it, and never stored.
    PairSpec noKeys;
    noKeys.keys.clear();
    // A pair with no keys gets a single error, code 225.
    EXPECT_EQ(validate(c, noKeys).answer.codes, (std::vector<int>{225}));
    Validated mapped = validate(c, systemMapped());
    EXPECT_EQ(mapped.answer.status, SOAP_OK);
    EXPECT_EQ(mapped.status.status, qvValidationStatusOK) << errorText(mapped.status.error);

    // A manager that is not there: the start fails with the agent's error.
    connection("dead", static_cast<uint16_t>(freePort()));
    Validated dead = validate(c, PairSpec(), "dead");
    EXPECT_EQ(dead.answer.codes, (std::vector<int>{16, 26, 27})) << "a failed start counts as a remote error";
    EXPECT_EQ(dead.answer.params.at(0), "127.0.0.1");
    // 2 agents for GetSystemMapping plus 2 for the system-mapped validation make 4. The rejected
    // pair without keys and the call to "dead" added none.
    EXPECT_EQ(agentsStarted(), 4u) << "two agents per successful call";
    EXPECT_TRUE(allAgentsGone());

    Call get = call(meta_);
    qv__GroupGetResponse g;
    ASSERT_EQ(soap_call_qv__GroupGet(get.soap(), get.url(), nullptr, const_cast<char*>("G"), g), SOAP_OK);
    // The group still has no compare pairs: validations did not store the pairs they were sent,
    // and nothing was created in this test.
    EXPECT_EQ(g.group->group.num_compare_pairs, 0);
}

// A single instance, named "SQLite" by the name generator whatever its parameter.
INSTANTIATE_TEST_SUITE_P(Agents, ComparePairAgentTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return "SQLite"; });
