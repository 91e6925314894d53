// Compare-pair create, update, delete and retrieval against the built server,
// on SQLite and on MariaDB: the request checks, the answers to the repository
// statuses, the change token, and what the get flags bring back.
#include <functional>

#include "ComparePairClient.h"

namespace {

using namespace cptest;

// SetUp makes a meta session, connections src and targ, and group G using them; each helper opens
// a fresh Call on that session for a single request.
class ComparePairOperationsTest : public deftest::DefinitionServiceTest {
protected:
    void SetUp() override
    {
        deftest::DefinitionServiceTest::SetUp();
        // When the base SetUp skips or fails, nothing is created; the ASSERTs below return only
        // from SetUp, and gtest then does not run the test body after the fatal failure.
        if (IsSkipped() || HasFatalFailure())
            return;
        meta_ = metaSessionStart();
        for (const char* name : {"src", "targ"}) {
            Call c = call(meta_);
            qv__Connection conn;
            soap_default_qv__Connection(c.soap(), &conn);
            conn.conn.name = const_cast<char*>(name);
            conn.conn.mgr_name = const_cast<char*>("127.0.0.1");
            conn.conn.port = 7600;
            conn.conn.type = const_cast<char*>("sarvex");
            qv__ConnectionCreateResponse r;
            ASSERT_EQ(soap_call_qv__ConnectionCreate(c.soap(), c.url(), nullptr, &conn, r), SOAP_OK);
        }
        Call c = call(meta_);
        qv__Group group;
        soap_default_qv__Group(c.soap(), &group);
        // makeGroup's defaults tie G to the two connections just made, which create and update
        // rely on.
        group.group = *makeGroup(c.soap(), "G");
        qv__GroupCreateResponse r;
        ASSERT_EQ(soap_call_qv__GroupCreate(c.soap(), c.url(), nullptr, &group, r), SOAP_OK);
    }

    // src lets a case send an unknown source connection name while still naming group G.
    Answer create(const PairSpec& spec, const char* src = "src")
    {
        Call c = call(meta_);
        qv__ComparePairCreateResponse r;
        return answerOf(soap_call_qv__ComparePairCreate(c.soap(), c.url(), nullptr, makeGroup(c.soap(), "G", src),
                                                        makePair(c.soap(), spec), r),
                        c);
    }
    // group may be null or empty to exercise the name checks; otherwise update sends G with both
    // connections.
    Answer update(unsigned id, const PairSpec& spec, const char* group = "G")
    {
        Call c = call(meta_);
        qv__ComparePairUpdateByIdResponse r;
        return answerOf(soap_call_qv__ComparePairUpdateById(c.soap(), c.url(), nullptr, makeGroup(c.soap(), group), id,
                                                            makePair(c.soap(), spec), r),
                        c);
    }
    Answer remove(const char* group, unsigned id)
    {
        Call c = call(meta_);
        qv__ComparePairDeleteByIdResponse r;
        // Delete sends the group name alone, with no connection names.
        return answerOf(soap_call_qv__ComparePairDeleteById(c.soap(), c.url(), nullptr,
                                                            makeGroup(c.soap(), group, nullptr, nullptr), id, r),
                        c);
    }
    // Pair names with their ids as GroupGet lists them, and its count.
    std::vector<std::pair<std::string, unsigned>> groupPairs(int* count = nullptr)
    {
        Call c = call(meta_);
        qv__GroupGetResponse r;
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function
        // returning a value; with no group in the reply an empty list comes back and count is left
        // as it was.
        EXPECT_EQ(soap_call_qv__GroupGet(c.soap(), c.url(), nullptr, const_cast<char*>("G"), r), SOAP_OK);
        std::vector<std::pair<std::string, unsigned>> pairs;
        if (!r.group)
            return pairs;
        if (count)
            *count = r.group->group.num_compare_pairs;
        for (int i = 0; i < r.group->compare_pairs.__size; ++i)
            pairs.emplace_back(r.group->compare_pairs.__ptr[i].name, r.group->compare_pairs.__ptr[i].id);
        return pairs;
    }
    unsigned idOf(const std::string& name)
    {
        for (const auto& pair : groupPairs())
            if (pair.first == name)
                return pair.second;
        // Records the failure and returns 0 so the caller can go on.
        ADD_FAILURE() << "no pair " << name;
        return 0;
    }
    // The pair read in full, with its change token left out of the text, and
    // its validation date, which every stored update stamps with its own time
    // (two reads a second boundary apart would differ by it alone).
    std::string fullText(unsigned id, unsigned* handle = nullptr)
    {
        Call c = call(meta_);
        // Every bit of a non-negative int set, so all parts are asked for.
        const std::vector<int> full = {2147483647};
        Got got = getById(c, "G", id, &full);
        EXPECT_EQ(got.answer.status, SOAP_OK);
        if (!got.pair)
            return "";
        if (handle)
            *handle = got.pair->handle;
        // Zeroed only after being handed out, so the returned token can drive the next update
        // while the text stays comparable across updates.
        got.pair->handle = 0;
        got.pair->compare_pair.validation_date = nullptr;
        return xmlOf(c.soap(), *got.pair);
    }

    uint64_t meta_ = 0;
};

// Checks the exact list of codes in order, and the params of the first error only.
void expectFault(const Answer& answer, const std::vector<int>& codes, const Names& params)
{
    EXPECT_NE(answer.status, SOAP_OK);
    EXPECT_EQ(answer.codes, codes);
    EXPECT_EQ(answer.params, params);
}

} // namespace

TEST_P(ComparePairOperationsTest, CreateChecksStoreNothing)
{
    // One past the limits the cases expect: 240 for a pair name, as the fault's second param and
    // the accepted create below show, and 256 for a partition name.
    const std::string longName(241, 'n');
    const std::string longPartition(257, 'w');
    struct Case {
        const char* what;
        std::function<void(PairSpec&)> change;
        std::vector<int> codes;
        Names params;
        const char* src = "src";
    };
    // Each case edits a fresh default spec, so everything it does not change stays valid.
    const Case cases[] = {
        {"name of 241", [&](PairSpec& s) { s.name = longName.c_str(); }, {179}, {"ComparePair", "240", longName}},
        {"partition name of 257",
         [&](PairSpec& s) {
             s.sendSrcPartition = true;
             s.srcWhere = {{longPartition.c_str()}};
         },
         {179},
         {"Partition", "256", longPartition}},
        {"bad partition names on both sides",
         [](PairSpec& s) {
             // Three names here look invalid, two on the source, while two codes are expected; the
             // params checked are those of the first fault, naming a b.
             s.sendSrcPartition = s.sendTargPartition = true;
             s.srcWhere = {{"ok"}, {"a b"}, {"c-d"}};
             s.targWhere = {{"e-f"}};
         },
         {177, 177},
         {"Partition", "a b"}},
        {"duplicate source where clauses",
         [](PairSpec& s) {
             s.sendSrcPartition = s.sendTargPartition = true;
             // A null name sits between the duplicates; the single expected fault names p1 from
             // the source side.
             s.srcWhere = {{"p1"}, {nullptr}, {"p1"}};
             s.targWhere = {{"q"}, {"q"}};
         },
         {158},
         {"p1"}},
        {"no source schema or catalog", [](PairSpec& s) { s.srcSchema = nullptr; }, {223}, {"source", "schema"}},
        {"no key columns", [](PairSpec& s) { s.keys.clear(); }, {225}, {"p1"}},
        {"unknown source connection", [](PairSpec&) {}, {2}, {"Source connection", "nosuch"}, "nosuch"},
        {"no pair name", [](PairSpec& s) { s.name = nullptr; }, {15}, {"name"}},
        {"no column name", [](PairSpec& s) { s.hash[1].second.name = nullptr; }, {15}, {"name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PairSpec spec;
        c.change(spec);
        expectFault(create(spec, c.src), c.codes, c.params);
    }
    // Starts at -1 so the check below fails if groupPairs never sets it.
    int count = -1;
    // None of the refused creates left a pair behind.
    EXPECT_TRUE(groupPairs(&count).empty());
    EXPECT_EQ(count, 0);

    // The boundary that passes: a name of exactly 240 characters.
    PairSpec longest;
    const std::string name240(240, 'n');
    longest.name = name240.c_str();
    EXPECT_EQ(create(longest).status, SOAP_OK);
    PairSpec systemKeys;
    systemKeys.name = "sk";
    systemKeys.keys.clear();
    systemKeys.pkeySystemMapped = true;
    EXPECT_EQ(create(systemKeys).status, SOAP_OK) << "system-mapped keys need no key pairs";
    groupPairs(&count);
    // Both accepted creates were stored.
    EXPECT_EQ(count, 2);
}

TEST_P(ComparePairOperationsTest, GetFlagsChooseTheParts)
{
    PairSpec spec;
    spec.sendSrcPartition = true;
    // Three clauses: one without a name, one plain and one marked default.
    spec.srcWhere = {{nullptr}, {"w1", "ID < 10"}, {"w2", "ID >= 10", true}};
    spec.literal = {{{"LIT", "VARCHAR2", 3001}, {"LIT", "VARCHAR2", 3001}}};
    spec.srcAux = {{1102, "dict"}, {1102, "dict2"}};
    ASSERT_EQ(create(spec).status, SOAP_OK);
    PairSpec unnamed;
    unnamed.name = "";
    ASSERT_EQ(create(unnamed).status, SOAP_OK);
    const unsigned id = idOf("p1");
    EXPECT_NE(idOf("T=T"), 0u) << "an empty name is made from the tables";

    Call c = call(meta_);
    const std::vector<int> full = {2147483647};
    // The seven single flags from 2 to 128 together must give the same text as all bits set; flag
    // 1, an empty list and no list must all give the same summary.
    const std::vector<int> bits = {2, 4, 8, 16, 32, 64, 128};
    const std::vector<int> lite = {1};
    const std::vector<int> none;
    const Got all = getById(c, "G", id, &full);
    ASSERT_EQ(all.answer.status, SOAP_OK);
    EXPECT_EQ(all.xml, getById(c, "G", id, &bits).xml);
    const Got summary = getById(c, "G", id, &lite);
    EXPECT_EQ(summary.xml, getById(c, "G", id, &none).xml);
    EXPECT_EQ(summary.xml, getById(c, "G", id, nullptr).xml);

    const qv__ComparePair& got = *all.pair;
    EXPECT_EQ(got.compare_pair.status, qvCPStatusNeverValidated);
    ASSERT_TRUE(got.group);
    // Counts both pairs created above, the named one and the one named from its tables.
    EXPECT_EQ(got.group->num_compare_pairs, 2);
    EXPECT_STREQ(got.group->src_conn_name, "src");
    ASSERT_EQ(got.compare_pair.src_table.attributes.__size, 1);
    // The schema attribute sent by fillTable comes back under the same name.
    EXPECT_EQ(got.compare_pair.src_table.attributes.__ptr[0].name, 104);
    EXPECT_TRUE(got.pkey_info_valid && got.cols_info_valid && got.src_aux_info_valid && got.src_partition_valid);
    EXPECT_FALSE(got.targ_partition_valid) << "a side without partitions";
    ASSERT_TRUE(got.targ_partition);
    // The side without partitions comes back as a partition element with no clause list, not as a
    // null pointer.
    EXPECT_FALSE(got.targ_partition->where_clauses);
    ASSERT_EQ(got.pkey.__size, 1);
    // Key pairs go out marked hash by fillPairs but are expected back with qvMappingMethodMIN.
    EXPECT_EQ(got.pkey.__ptr[0].mapping_method, qvMappingMethodMIN);
    EXPECT_FALSE(got.pkey.__ptr[0].src.format) << "no format was sent or fixed";
    // Two hash columns then the literal one, in the order makePair sent them.
    ASSERT_EQ(got.columns.__size, 3);
    EXPECT_EQ(got.columns.__ptr[0].mapping_method, qvMappingMethodHash);
    EXPECT_STREQ(got.columns.__ptr[1].src.name, "AMOUNT");
    EXPECT_EQ(got.columns.__ptr[2].mapping_method, qvMappingMethodLiteral);
    ASSERT_EQ(got.src_aux_info.info.__size, 1);
    EXPECT_STREQ(got.src_aux_info.info.__ptr[0].value, "dict2") << "the later setting wins";
    ASSERT_TRUE(got.src_partition && got.src_partition->where_clauses);
    const qv__ArrayOfSQLWhereClause& clauses = *got.src_partition->where_clauses;
    ASSERT_EQ(clauses.__size, 2) << "a clause without a name is not stored";
    EXPECT_STREQ(clauses.__ptr[1].where_clause, "ID >= 10");
    // is_default stays null for an unmarked clause rather than coming back false.
    EXPECT_FALSE(clauses.__ptr[0].is_default);
    ASSERT_TRUE(clauses.__ptr[1].is_default) << "the default is the clause the client marked";
    EXPECT_TRUE(*clauses.__ptr[1].is_default);

    const qv__ComparePair& brief = *summary.pair;
    // The summary leaves out the detail parts and marks them not valid, yet still sets
    // has_src_partition and has_src_enscribe_info.
    EXPECT_FALSE(brief.pkey_info_valid || brief.cols_info_valid || brief.src_partition_valid);
    EXPECT_EQ(brief.pkey.__size, 0);
    EXPECT_FALSE(brief.src_partition);
    EXPECT_TRUE(brief.compare_pair.has_src_partition);
    EXPECT_TRUE(brief.compare_pair.has_src_enscribe_info);
}

TEST_P(ComparePairOperationsTest, UpdateRewritesOnlyTheGivenParts)
{
    PairSpec spec;
    spec.sendSrcPartition = true;
    spec.srcWhere = {{"w1", "ID < 10"}, {"w2", "ID >= 10"}};
    spec.srcAux = {{1102, "dict"}};
    ASSERT_EQ(create(spec).status, SOAP_OK);
    const unsigned id = idOf("p1");
    unsigned handle = 0;
    // before is the reference text, and handle the change token the next update must send.
    const std::string before = fullText(id, &handle);

    // Nothing marked as given: the parts stay, even with none sent.
    PairSpec bare;
    // bare sends no key or column pairs and marks no part as given.
    bare.keys.clear();
    bare.hash.clear();
    bare.handle = handle;
    ASSERT_EQ(update(id, bare).status, SOAP_OK);
    EXPECT_EQ(fullText(id, &handle), before);
    // The token the last update replaced is refused with 32, so that update changed it.
    expectFault(update(id, bare), {32}, {"Compare Pair", "p1"});

    // Partitions marked as given but not sent stay too.
    bare.handle = handle;
    // Only the source partition is marked given, and sendSrcPartition is still false, so no
    // partition element goes.
    bare.srcPartitionValid = true;
    ASSERT_EQ(update(id, bare).status, SOAP_OK);
    EXPECT_EQ(fullText(id, &handle), before);

    // A second clause marked default is read back as the default.
    PairSpec parts = bare;
    parts.handle = handle;
    parts.sendSrcPartition = true;
    parts.srcWhere = {{"w1", "ID < 5"}, {"w2", "ID >= 5", true}};
    ASSERT_EQ(update(id, parts).status, SOAP_OK);
    {
        Call c = call(meta_);
        const std::vector<int> flags = {64};
        Got got = getById(c, "G", id, &flags);
        ASSERT_TRUE(got.pair && got.pair->src_partition && got.pair->src_partition->where_clauses);
        const qv__ArrayOfSQLWhereClause& clauses = *got.pair->src_partition->where_clauses;
        ASSERT_EQ(clauses.__size, 2);
        EXPECT_STREQ(clauses.__ptr[0].where_clause, "ID < 5");
        EXPECT_TRUE(clauses.__ptr[1].is_default && *clauses.__ptr[1].is_default);
        // Taken from this reply because fullText is not used here.
        handle = got.pair->handle;
    }

    // An empty partition list given clears the side; keys given must exist.
    PairSpec clear = bare;
    clear.handle = handle;
    // With srcWhere empty this sends a partition with an empty clause list.
    clear.sendSrcPartition = true;
    clear.pkeyValid = true;
    // Keys marked given while none are sent is refused with 225, as on create; the same handle
    // then succeeds, so the refused update left the token as it was.
    expectFault(update(id, clear), {225}, {"p1"});
    clear.pkeyValid = false;
    ASSERT_EQ(update(id, clear).status, SOAP_OK);
    {
        Call c = call(meta_);
        const std::vector<int> flags = {64};
        Got got = getById(c, "G", id, &flags);
        ASSERT_TRUE(got.pair);
        EXPECT_FALSE(got.pair->src_partition_valid);
        EXPECT_FALSE(got.pair->compare_pair.has_src_partition);
        handle = got.pair->handle;
    }

    // The delta-processing flag goes with every update.
    PairSpec delta = bare;
    delta.handle = handle;
    // Only the unsent partition is marked given, yet the flag is still expected to be stored.
    delta.deltaProcessing = true;
    ASSERT_EQ(update(id, delta).status, SOAP_OK);
    {
        Call c = call(meta_);
        Got got = getById(c, "G", id, nullptr);
        ASSERT_TRUE(got.pair);
        EXPECT_TRUE(got.pair->compare_pair.delta_processing_enabled);
        handle = got.pair->handle;
    }

    PairSpec other;
    other.name = "p2";
    // p2 now exists, so renaming p1 to it must conflict.
    ASSERT_EQ(create(other).status, SOAP_OK);
    PairSpec rename = bare;
    rename.handle = handle;
    rename.name = "p2";
    expectFault(update(id, rename), {3}, {"Compare pair", "p2"});
    PairSpec missing = bare;
    // missing keeps handle 0 and id + 100 matches no pair; the fault names the pair by the name
    // sent.
    missing.name = "p3";
    expectFault(update(id + 100, missing), {2}, {"Compare Pair", "p3"});
}

TEST_P(ComparePairOperationsTest, DeleteAndGetOfWhatIsNotThere)
{
    ASSERT_EQ(create(PairSpec()).status, SOAP_OK);
    const unsigned id = idOf("p1");
    int count = 0;

    // Names missing or empty are refused before the repository is asked, and
    // the pair stays as it was.
    const std::string before = fullText(id);
    struct Missing {
        const char* what;
        bool remove;
        const char* group;
        const char* pair;
        std::vector<int> codes;
        Names params;
    };
    const Missing missing[] = {
        {"update without a group name", false, nullptr, "p1", {15}, {"name"}},
        {"update with an empty group name", false, "", "p1", {177}, {"Group", ""}},
        {"update without a pair name", false, "G", nullptr, {15}, {"name"}},
        {"delete without a group name", true, nullptr, nullptr, {15}, {"name"}},
        {"delete with an empty group name", true, "", nullptr, {177}, {"Group", ""}},
    };
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.what);
        // Update cases send the pair name from the table; delete sends no pair name at all.
        PairSpec spec;
        spec.name = m.pair;
        expectFault(m.remove ? remove(m.group, id) : update(id, spec, m.group), m.codes, m.params);
        EXPECT_EQ(fullText(id), before);
    }
    // Delete sends no pair name, so the not-found fault carries an empty one.
    expectFault(remove("G", id + 100), {2}, {"Compare Pair", ""});
    groupPairs(&count);
    // The failed delete left p1 in place.
    EXPECT_EQ(count, 1);
    // An unknown group gives 31 with no params.
    expectFault(remove("nogroup", id), {31}, {});

    Call c = call(meta_);
    EXPECT_EQ(getById(c, "G", id + 100, nullptr).answer.codes, (std::vector<int>{2}));
    EXPECT_EQ(getById(c, "G", id + 100, nullptr).answer.params, (Names{"Compare Pair", ""}));
    EXPECT_EQ(getById(c, "nogroup", id, nullptr).answer.codes, (std::vector<int>{31}));
    {
        Call nil = call(meta_);
        qv__ComparePairGetByIdResponse r;
        // A null group pointer goes where makeGroup would, and no flag list.
        EXPECT_NE(soap_call_qv__ComparePairGetById(nil.soap(), nil.url(), nullptr, nullptr, id, nullptr, r), SOAP_OK);
        EXPECT_TRUE(nil.faultCodes().empty()) << "the runtime's own fault";
    }

    EXPECT_EQ(remove("G", id).status, SOAP_OK);
    groupPairs(&count);
    EXPECT_EQ(count, 0);
    // Once deleted, the same id gives the not-found code.
    EXPECT_EQ(getById(c, "G", id, nullptr).answer.codes, (std::vector<int>{2}));
}

// Each test runs twice on the bool parameter, false named SQLite and true named MariaDB.
INSTANTIATE_TEST_SUITE_P(Repositories, ComparePairOperationsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "MariaDB" : "SQLite"; });
