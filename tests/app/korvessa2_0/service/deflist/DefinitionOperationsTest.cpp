// Group, job and profile create, get, update and delete against the built
// server: the name checks, the answers to the repository statuses, the
// change token and the fields that come back.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "DefinitionServiceFixture.h"

namespace {

using namespace deftest;
using DefinitionOperationsTest = DefinitionServiceTest;

// One call's outcome: the gSOAP status, every fault code in order, and the parameters of the first
// error only.
struct Answer {
    int status = SOAP_OK;
    std::vector<int> codes;
    Names params; // of the first error
};

// Reads the fault codes and the first error's parameters from the call once it has returned.
Answer answerOf(int status, const Call& call)
{
    return Answer{status, call.faultCodes(), call.firstParams()};
}

// ASSERT_EQ in this void helper returns only from the helper, so when the codes differ the
// parameter check is skipped and the calling test goes on.
void expectFault(const Answer& answer, int code, const Names& params)
{
    EXPECT_NE(answer.status, SOAP_OK);
    ASSERT_EQ(answer.codes, std::vector<int>{code});
    EXPECT_EQ(answer.params, params);
}

// Each method opens a fresh Call on the fixture's URL with this client's session and metadata
// session, sends one request and returns its Answer; only the two session ids persist between
// calls.
class Client {
public:
    // A client of the fixture's session, or of a session of its own.
    Client(DefinitionOperationsTest& test, uint64_t meta, uint64_t session = 0)
        : test_(test), meta_(meta), session_(session ? session : test.session_)
    { }

    // Without src the group names no connection; pairs only sets the count, and no pair entries
    // are ever sent.
    Answer groupCreate(const char* name, const char* src = nullptr, int pairs = 0)
    {
        Call call(test_.url_, session_, meta_);
        qv__Group group;
        soap_default_qv__Group(call.soap(), &group);
        group.group.name = const_cast<char*>(name);
        // One connection for both sides.
        group.group.src_conn_name = const_cast<char*>(src);
        group.group.targ_conn_name = const_cast<char*>(src);
        group.group.num_compare_pairs = pairs;
        qv__GroupCreateResponse r;
        return answerOf(soap_call_qv__GroupCreate(call.soap(), call.url(), nullptr, &group, r), call);
    }
    // Sends only the name, the description and the handle, which is the change token from an
    // earlier get.
    Answer groupUpdate(const char* name, unsigned handle, const char* description)
    {
        Call call(test_.url_, session_, meta_);
        qv__Group group;
        soap_default_qv__Group(call.soap(), &group);
        group.group.name = const_cast<char*>(name);
        group.group.description = const_cast<char*>(description);
        group.handle = handle;
        qv__GroupUpdateResponse r;
        return answerOf(soap_call_qv__GroupUpdate(call.soap(), call.url(), nullptr, &group, r), call);
    }
    // The group's handle and description ("-" when absent); status in the answer.
    Answer groupGet(const char* name, unsigned* handle = nullptr, std::string* description = nullptr)
    {
        Call call(test_.url_, session_, meta_);
        qv__GroupGetResponse r;
        // handle and description are filled only when the call succeeds and returns a group, so
        // callers must check the status before using them.
        int status = soap_call_qv__GroupGet(call.soap(), call.url(), nullptr, const_cast<char*>(name), r);
        if (status == SOAP_OK && r.group) {
            if (handle)
                *handle = r.group->handle;
            if (description)
                *description = r.group->group.description ? r.group->group.description : "-";
            EXPECT_TRUE(r.group->creation_date && r.group->modification_date);
        }
        return answerOf(status, call);
    }
    Answer groupDelete(const char* name)
    {
        Call call(test_.url_, session_, meta_);
        qv__GroupDeleteResponse r;
        return answerOf(soap_call_qv__GroupDelete(call.soap(), call.url(), nullptr, const_cast<char*>(name), r), call);
    }
    // Sends the group names in the given order, keeping duplicates; with update set it calls
    // JobUpdate under the handle instead of JobCreate.
    Answer jobCreate(const char* name, const std::vector<const char*>& groups, bool update = false, unsigned handle = 0)
    {
        Call call(test_.url_, session_, meta_);
        qv__Job job;
        soap_default_qv__Job(call.soap(), &job);
        job.job.name = const_cast<char*>(name);
        job.handle = handle;
        // The vector backs the job's group array and must outlive the call; a null name stays null
        // in its entry.
        std::vector<qv__GroupLite> entries(groups.size());
        for (size_t i = 0; i < groups.size(); ++i) {
            soap_default_qv__GroupLite(call.soap(), &entries[i]);
            entries[i].name = const_cast<char*>(groups[i]);
        }
        job.groups.__ptr = entries.empty() ? nullptr : entries.data();
        job.groups.__size = static_cast<int>(entries.size());
        if (update) {
            qv__JobUpdateResponse r;
            return answerOf(soap_call_qv__JobUpdate(call.soap(), call.url(), nullptr, &job, r), call);
        }
        qv__JobCreateResponse r;
        return answerOf(soap_call_qv__JobCreate(call.soap(), call.url(), nullptr, &job, r), call);
    }
    // A connection to a manager on loopback; update with the token given.
    Answer connectionWrite(const char* name, const char* type, const std::vector<std::pair<int, const char*>>& options,
                           bool update = false, unsigned handle = 0)
    {
        Call call(test_.url_, session_, meta_);
        qv__Connection conn;
        soap_default_qv__Connection(call.soap(), &conn);
        conn.conn.name = const_cast<char*>(name);
        conn.conn.mgr_name = const_cast<char*>("127.0.0.1");
        conn.conn.port = 7600;
        conn.conn.type = const_cast<char*>(type);
        conn.handle = handle;
        // Options are sent as id and value pairs in the given order; an empty list goes as a null
        // pointer with size 0.
        std::vector<qv__NameValuePair> entries(options.size());
        for (size_t i = 0; i < options.size(); ++i) {
            soap_default_qv__NameValuePair(call.soap(), &entries[i]);
            entries[i].name = static_cast<qv__NameTypes>(options[i].first);
            entries[i].value = const_cast<char*>(options[i].second);
        }
        conn.options.__ptr = entries.empty() ? nullptr : entries.data();
        conn.options.__size = static_cast<int>(entries.size());
        if (update) {
            qv__ConnectionUpdateResponse r;
            return answerOf(soap_call_qv__ConnectionUpdate(call.soap(), call.url(), nullptr, &conn, r), call);
        }
        qv__ConnectionCreateResponse r;
        return answerOf(soap_call_qv__ConnectionCreate(call.soap(), call.url(), nullptr, &conn, r), call);
    }
    Answer connectionDelete(const char* name)
    {
        Call call(test_.url_, session_, meta_);
        qv__ConnectionDeleteResponse r;
        return answerOf(soap_call_qv__ConnectionDelete(call.soap(), call.url(), nullptr, const_cast<char*>(name), r),
                        call);
    }
    Answer jobDelete(const char* name)
    {
        Call call(test_.url_, session_, meta_);
        qv__JobDeleteResponse r;
        return answerOf(soap_call_qv__JobDelete(call.soap(), call.url(), nullptr, const_cast<char*>(name), r), call);
    }

    // Public so that tests can pass meta_ to the list helpers and to the fixture's calls.
    DefinitionOperationsTest& test_;
    uint64_t meta_;
    uint64_t session_;
};

} // namespace

TEST_P(DefinitionOperationsTest, GroupNamesAndStatuses)
{
    Client client(*this, metaSessionStart());
    // 50 characters is the longest group name accepted: 51 gives code 179 with the kind, the limit
    // 50 and the name.
    const std::string fifty(50, 'g');
    const std::string fiftyOne(51, 'g');
    EXPECT_EQ(client.groupCreate(fifty.c_str()).status, SOAP_OK);
    expectFault(client.groupCreate(fiftyOne.c_str()), 179, {"Group", "50", fiftyOne});
    // A hyphen gives 177, a pair count of 3 with no pairs gives 11 with no parameters, an unknown
    // source gives 2, a missing name gives 15 naming the field, and a duplicate gives 3.
    expectFault(client.groupCreate("a-b"), 177, {"Group", "a-b"});
    expectFault(client.groupCreate("full", nullptr, 3), 11, {});
    expectFault(client.groupCreate("G1", "nowhere"), 2, {"Source connection", "nowhere"});
    expectFault(client.groupCreate(nullptr), 15, {"name"});
    EXPECT_EQ(client.groupCreate("G1").status, SOAP_OK);
    expectFault(client.groupCreate("G1"), 3, {"Group", "G1"});
    expectFault(client.groupGet("G2"), 2, {"Group", "G2"});

    // Groups without connections are listed.
    const uint64_t list = open(family("Group"), client.meta_);
    // Names come in byte order: "G1" sorts before the fifty 'g' characters because 'G' is 0x47 and
    // 'g' is 0x67.
    EXPECT_EQ(next(family("Group"), client.meta_, list, 10), (Names{"G1", fifty}));
}

TEST_P(DefinitionOperationsTest, GroupChangeTokenAndDeleteWhileAJobListsIt)
{
    Client client(*this, metaSessionStart());
    // The group needs a stored connection, so c1 is created first.
    ASSERT_EQ(client.connectionWrite("c1", "sarvex", {}).status, SOAP_OK);
    ASSERT_EQ(client.groupCreate("G1", "c1").status, SOAP_OK);
    unsigned handle = 0;
    ASSERT_EQ(client.groupGet("G1", &handle).status, SOAP_OK);
    // The first update under the read handle succeeds and changes the token, so the same handle
    // then gets 32; a new get returns the latest handle and the description the first update
    // wrote.
    EXPECT_EQ(client.groupUpdate("G1", handle, "first").status, SOAP_OK);
    expectFault(client.groupUpdate("G1", handle, "second"), 32, {"Group", "G1"});
    std::string description;
    unsigned latest = 0;
    ASSERT_EQ(client.groupGet("G1", &latest, &description).status, SOAP_OK);
    EXPECT_EQ(description, "first");
    EXPECT_EQ(client.groupUpdate("G1", latest, "second").status, SOAP_OK);

    // While J1 lists G1 the group cannot be deleted (code 1); once the job is gone the delete
    // succeeds, and a second delete finds nothing (code 2).
    ASSERT_EQ(client.jobCreate("J1", {"G1"}).status, SOAP_OK);
    expectFault(client.groupDelete("G1"), 1, {"Group", "G1"});
    EXPECT_EQ(client.jobDelete("J1").status, SOAP_OK);
    EXPECT_EQ(client.groupDelete("G1").status, SOAP_OK);
    expectFault(client.groupDelete("G1"), 2, {"Group", "G1"});
}

TEST_P(DefinitionOperationsTest, JobNamesGroupsAndFields)
{
    Client client(*this, metaSessionStart());
    // A job's groups must have their connections stored.
    ASSERT_EQ(client.connectionWrite("c1", "sarvex", {}).status, SOAP_OK);
    ASSERT_EQ(client.groupCreate("G1", "c1").status, SOAP_OK);
    const std::string fiftyOne(51, 'j');
    // Job names have the same 50-character limit, so 51 characters give 179.
    expectFault(client.jobCreate(fiftyOne.c_str(), {}), 179, {"Job", "50", fiftyOne});
    expectFault(client.jobCreate("J1", {"G9"}), 2, {"Group", "G9"});
    // A group entry without a name is reported as "no-name" under code 2.
    expectFault(client.jobCreate("J1", {nullptr, "G1"}), 2, {"Group", "no-name"});
    // The same group given twice is accepted and stored as two entries, so num_groups is 2 in both
    // the get and the list batch.
    ASSERT_EQ(client.jobCreate("J1", {"G1", "G1"}).status, SOAP_OK);
    expectFault(client.jobCreate("J1", {}), 3, {"Job", "J1"});

    Call get = call(client.meta_);
    qv__JobGetResponse r;
    ASSERT_EQ(soap_call_qv__JobGet(get.soap(), get.url(), nullptr, const_cast<char*>("J1"), r), SOAP_OK);
    ASSERT_TRUE(r.job);
    // A job created with only groups comes back with no profile and no source or target
    // connection.
    EXPECT_EQ(r.job->profile, nullptr);
    EXPECT_EQ(r.job->src_conn, nullptr);
    EXPECT_EQ(r.job->targ_conn, nullptr);
    EXPECT_EQ(r.job->job.num_groups, 2);
    ASSERT_EQ(r.job->groups.__size, 2);
    EXPECT_STREQ(r.job->groups.__ptr[1].name, "G1");
    const unsigned handle = r.job->handle;

    const uint64_t list = open(family("Job"), client.meta_);
    Call next = call(client.meta_);
    qv__JobListNextResponse jobs;
    ASSERT_EQ(soap_call_qv__JobListNext(next.soap(), next.url(), nullptr, list, 10, jobs), SOAP_OK);
    ASSERT_EQ(jobs.jobs.__size, 1);
    EXPECT_EQ(jobs.jobs.__ptr[0].num_groups, 2);

    // The token works as for groups: the first update changes it, the repeat gets 32, and updating
    // a job that does not exist gets 2.
    EXPECT_EQ(client.jobCreate("J1", {"G1"}, true, handle).status, SOAP_OK);
    expectFault(client.jobCreate("J1", {"G1"}, true, handle), 32, {"Job", "J1"});
    expectFault(client.jobCreate("J2", {"G1"}, true, handle), 2, {"Job", "J2"});
}

TEST_P(DefinitionOperationsTest, ProfileSettingsAndProtectedProfiles)
{
    const uint64_t meta = metaSessionStart();
    // Fifteen setting ids that no ProfileGet in this test shows.
    const std::set<int> hiddenSettings = {307,  403,  501,  502,  601,  602,  801, 802,
                                          1002, 1003, 1004, 1006, 1007, 1009, 1010};
    // Base profile 1 holds every setting that ProfileGet shows, as its own;
    // the server's default profile stores none and shows the same values as
    // defaults.
    for (const auto& [name, isDefault] : {std::make_pair("$base", false), std::make_pair("$system-default", true)}) {
        SCOPED_TRACE(name);
        Call get = call(meta);
        qv__ProfileGetResponse base;
        ASSERT_EQ(soap_call_qv__ProfileGet(get.soap(), get.url(), nullptr, const_cast<char*>(name), base), SOAP_OK);
        ASSERT_TRUE(base.profile);
        std::set<int> listed;
        for (int i = 0; i < base.profile->attributes.__size; ++i) {
            const qv__NameValuePair& entry = base.profile->attributes.__ptr[i];
            // Every entry must carry is_default: false for every entry of $base and true for every
            // entry of $system-default.
            ASSERT_TRUE(entry.is_default);
            EXPECT_EQ(*entry.is_default, isDefault) << entry.name;
            listed.insert(entry.name);
        }
        // The 59 settings' service ids, by range.
        for (const auto& [first, last] : std::vector<std::pair<int, int>>{{201, 207},
                                                                          {301, 307},
                                                                          {401, 403},
                                                                          {501, 502},
                                                                          {601, 606},
                                                                          {701, 712},
                                                                          {801, 802},
                                                                          {901, 907},
                                                                          {1001, 1010},
                                                                          {1301, 1303}})
            for (int id = first; id <= last; ++id)
                EXPECT_EQ(listed.count(id), hiddenSettings.count(id) ? 0u : 1u) << id;
        // The ranges hold 7+7+3+2+6+12+2+7+10+3 = 59 ids, and 59 - 15 = 44; a matching size means
        // no id outside the ranges was listed.
        EXPECT_EQ(listed.size(), 59u - hiddenSettings.size());
    }
    {
        Call create = call(meta);
        qv__Profile profile;
        soap_default_qv__Profile(create.soap(), &profile);
        profile.profile.name = const_cast<char*>("p");
        bool yes = true;
        qv__NameValuePair entries[5];
        // 402 is given twice and the later value 45 is the one that shows; 1100 lies outside every
        // range and does not come back; 903 gets "12abc".
        const std::pair<int, const char*> given[] = {{402, "30"}, {402, "45"}, {1100, "7"}, {903, "12abc"}, {404, "x"}};
        for (int i = 0; i < 5; ++i) {
            soap_default_qv__NameValuePair(create.soap(), &entries[i]);
            entries[i].name = static_cast<qv__NameTypes>(given[i].first);
            entries[i].value = const_cast<char*>(given[i].second);
        }
        // 404 is not a setting; 1301 marked is-default is not stored.
        entries[4].name = static_cast<qv__NameTypes>(1301);
        entries[4].is_default = &yes;
        profile.attributes.__ptr = entries;
        profile.attributes.__size = 5;
        qv__ProfileCreateResponse r;
        // On failure the number of fault codes is printed.
        ASSERT_EQ(soap_call_qv__ProfileCreate(create.soap(), create.url(), nullptr, &profile, r), SOAP_OK)
            << create.faultCodes().size();
    }
    Call get = call(meta);
    qv__ProfileGetResponse r;
    ASSERT_EQ(soap_call_qv__ProfileGet(get.soap(), get.url(), nullptr, const_cast<char*>("p"), r), SOAP_OK);
    ASSERT_TRUE(r.profile);
    std::map<int, std::pair<std::string, bool>> shown;
    for (int i = 0; i < r.profile->attributes.__size; ++i) {
        const qv__NameValuePair& entry = r.profile->attributes.__ptr[i];
        ASSERT_TRUE(entry.is_default);
        shown[entry.name] = {entry.value ? entry.value : "", *entry.is_default};
    }
    EXPECT_EQ(shown[402], std::make_pair(std::string("45"), false));
    // A setting the profile does not store comes back with the server's default value and
    // is_default true, as 201, 1301 and 1303 show.
    EXPECT_EQ(shown[201], std::make_pair(std::string("none"), true)) << "a setting the profile does not store";
    EXPECT_EQ(shown[1301], std::make_pair(std::string("binary"), true))
        << "an entry marked is-default is not stored: the default shows";
    EXPECT_EQ(shown[1303], std::make_pair(std::string("4"), true));
    EXPECT_EQ(shown[903], std::make_pair(std::string("12"), false)) << "an integer keeps its leading number";
    EXPECT_EQ(shown.count(1100), 0u);
    // Own and default entries together make up all 44 shown settings, and no hidden id appears.
    EXPECT_EQ(shown.size(), 59u - hiddenSettings.size()) << "every setting shown, own or default";
    for (int hidden : hiddenSettings)
        EXPECT_EQ(shown.count(hidden), 0u) << hidden;

    // Both built-in profiles refuse deletion with code 1, the code a group still used by a job
    // also gets.
    for (const char* name : {"$system-default", "$default"}) {
        Call remove = call(meta);
        qv__ProfileDeleteResponse d;
        expectFault(
            answerOf(soap_call_qv__ProfileDelete(remove.soap(), remove.url(), nullptr, const_cast<char*>(name), d),
                     remove),
            1, {"Profile", name});
    }
    // Profile names allow up to 255 characters: even a delete with a 256-character name gets 179
    // with the limit 255.
    const std::string tooLong(256, 'p');
    Call remove = call(meta);
    qv__ProfileDeleteResponse d;
    expectFault(answerOf(soap_call_qv__ProfileDelete(remove.soap(), remove.url(), nullptr,
                                                     const_cast<char*>(tooLong.c_str()), d),
                         remove),
                179, {"Profile", "255", tooLong});
}

TEST_P(DefinitionOperationsTest, ConnectionsKeepTheirPasswordInTheServer)
{
    Client client(*this, metaSessionStart());
    // Option ids 1, 2, 6 and 8 are sent, and the get returns only 1 and 6; creating c1 again gives
    // 3.
    ASSERT_EQ(client.connectionWrite("c1", "sarvex", {{1, "u"}, {2, "s3cret"}, {6, "7200"}, {8, "x"}}).status, SOAP_OK);
    expectFault(client.connectionWrite("c1", "sarvex", {}), 3, {"Connection", "c1"});

    unsigned handle = 0;
    {
        Call get = call(client.meta_);
        qv__ConnectionGetResponse r;
        ASSERT_EQ(soap_call_qv__ConnectionGet(get.soap(), get.url(), nullptr, const_cast<char*>("c1"), r), SOAP_OK);
        ASSERT_TRUE(r.conn);
        EXPECT_STREQ(r.conn->conn.mgr_name, "127.0.0.1");
        EXPECT_EQ(r.conn->conn.port, 7600);
        EXPECT_STREQ(r.conn->conn.type, "sarvex");
        // A stored connection has a non-zero handle, which serves as its change token for updates.
        EXPECT_NE(r.conn->handle, 0u);
        EXPECT_TRUE(r.conn->creation_date && r.conn->modification_date);
        EXPECT_EQ(r.conn->datatypes, nullptr);
        std::map<int, std::string> options;
        for (int i = 0; i < r.conn->options.__size; ++i)
            options[r.conn->options.__ptr[i].name] = r.conn->options.__ptr[i].value;
        EXPECT_EQ(options, (std::map<int, std::string>{{1, "u"}, {6, "7200"}})) << "no password, no unknown option";
        handle = r.conn->handle;
    }
    // Without option 2 the stored password stays; the old token is then stale.
    EXPECT_EQ(client.connectionWrite("c1", "sarvex", {{1, "u2"}}, true, handle).status, SOAP_OK);
    // After the update the handle read earlier is stale and gets 32; an update naming an unknown
    // connection gets 2.
    expectFault(client.connectionWrite("c1", "sarvex", {{1, "u3"}}, true, handle), 32, {"Connection", "c1"});
    expectFault(client.connectionWrite("c9", "sarvex", {}, true, handle), 2, {"Connection", "c9"});

    Call get = call(client.meta_);
    qv__ConnectionGetResponse r;
    ASSERT_EQ(soap_call_qv__ConnectionGet(get.soap(), get.url(), nullptr, const_cast<char*>("c1"), r), SOAP_OK);
    // Changing the type from sarvex to db2 under the current token gives 228 with the name and the
    // new type.
    expectFault(client.connectionWrite("c1", "db2", {}, true, r.conn->handle), 228, {"c1", "db2"});

    // A group on c1 keeps it; an unknown name is not there.
    ASSERT_EQ(client.groupCreate("G1", "c1").status, SOAP_OK);
    // c1 is used by G1, so its delete gives 1; an unknown name gives 2; a 256-character connection
    // name gives 179 with the limit 255.
    expectFault(client.connectionDelete("c1"), 1, {"Connection", "c1"});
    expectFault(client.connectionDelete("c9"), 2, {"Connection", "c9"});
    const std::string tooLong(256, 'c');
    expectFault(client.connectionWrite(tooLong.c_str(), "sarvex", {}), 179, {"Connection", "255", tooLong});

    // A group moved to a connection of another database kind is refused.
    ASSERT_EQ(client.connectionWrite("d1", "db2", {}).status, SOAP_OK);
    unsigned groupHandle = 0;
    ASSERT_EQ(client.groupGet("G1", &groupHandle).status, SOAP_OK);
    Call update = call(client.meta_);
    qv__Group group;
    soap_default_qv__Group(update.soap(), &group);
    group.group.name = const_cast<char*>("G1");
    // Only the source connection is changed, to d1 of type db2, while G1 was created on c1 of type
    // sarvex; the refusal 229 names the side, the group and that type.
    group.group.src_conn_name = const_cast<char*>("d1");
    group.handle = groupHandle;
    qv__GroupUpdateResponse u;
    expectFault(answerOf(soap_call_qv__GroupUpdate(update.soap(), update.url(), nullptr, &group, u), update), 229,
                {"source", "G1", "db2"});
}

TEST_P(DefinitionOperationsTest, TwoClientsUpdatingFromOneReadOnlyTheFirstWins)
{
    Client first(*this, metaSessionStart());
    // The second client opens sessions of its own.
    uint64_t otherSession = 0;
    {
        // A Call with session and metadata session 0 starts a second login with the fixture's
        // password, and the new session id is read from the response.
        Call start(url_, 0, 0);
        qv__SessionStartResponse response;
        ASSERT_EQ(soap_call_qv__SessionStart(start.soap(), url_.c_str(), nullptr, &password_[0], response), SOAP_OK);
        otherSession = start.receivedSession();
    }
    ASSERT_NE(otherSession, session_);
    uint64_t otherMeta = 0;
    {
        // Starts a metadata session within that second session, so the two clients share no
        // session ids.
        Call start(url_, otherSession, 0);
        qv__MetaSessionStartResponse response;
        ASSERT_EQ(soap_call_qv__MetaSessionStart(start.soap(), url_.c_str(), nullptr, response), SOAP_OK);
        otherMeta = start.receivedMeta();
    }
    Client second(*this, otherMeta, otherSession);

    ASSERT_EQ(first.connectionWrite("c1", "sarvex", {{1, "u"}}).status, SOAP_OK);
    Call get = call(first.meta_);
    qv__ConnectionGetResponse r;
    ASSERT_EQ(soap_call_qv__ConnectionGet(get.soap(), get.url(), nullptr, const_cast<char*>("c1"), r), SOAP_OK);
    ASSERT_TRUE(r.conn);
    // Both hold the token of one read. The first update, most likely within
    // the second of the create, must still change the token.
    EXPECT_EQ(first.connectionWrite("c1", "sarvex", {{1, "a"}}, true, r.conn->handle).status, SOAP_OK);
    // The second client sends the same token, which the first update has made stale, and gets 32
    // even though it uses another session.
    expectFault(second.connectionWrite("c1", "sarvex", {{1, "b"}}, true, r.conn->handle), 32, {"Connection", "c1"});
}

TEST_P(DefinitionOperationsTest, TwentyFiveConnectionsInBatchesOfTen)
{
    Client client(*this, metaSessionStart());
    Names expected;
    for (int i = 0; i < 25; ++i) {
        // Eight bytes hold "c24" and its terminator; %02d pads the number, so text order matches
        // numeric order.
        char name[8];
        snprintf(name, sizeof name, "c%02d", 24 - i);
        ASSERT_EQ(client.connectionWrite(name, "sarvex", {}).status, SOAP_OK);
        // Names are created from c24 down to c00 and each one is put at the front, so expected
        // ends as c00 to c24, the order the list must return.
        expected.insert(expected.begin(), name);
    }
    const uint64_t list = open(family("Connection"), client.meta_);
    Names seen;
    // 25 names in batches of 10 come back as 10, 10 and 5, then as an empty batch.
    for (size_t size : {10u, 10u, 5u, 0u}) {
        Names batch = next(family("Connection"), client.meta_, list, 10);
        EXPECT_EQ(batch.size(), size);
        seen.insert(seen.end(), batch.begin(), batch.end());
    }
    EXPECT_EQ(seen, expected);
}

// Each test runs on SQLite (false) and MariaDB (true), and the lambda names each run.
INSTANTIATE_TEST_SUITE_P(Repository, DefinitionOperationsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "MariaDb" : "Sqlite"; });
