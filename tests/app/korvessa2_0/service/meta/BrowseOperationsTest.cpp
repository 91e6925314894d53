// The database browsing operations against the built server on a new SQLite
// root: a korvagent manager over a small SQLite file, and scripted managers
// and agents where a failure or a request has to be seen from the agent side.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DefinitionServiceFixture.h"
#include "FileText.h"
#include "KorvagentFixture.h"
#include "ProcessExit.h"
#include "ScriptedAgentHost.h"
#include "ScriptedManager.h"

namespace {

using namespace deftest;

// One fault error as a client reads it: the code plus its parameter texts, compared as a whole in
// EXPECT_EQ.
struct Err {
    int code;
    Names params;
    bool operator==(const Err& o) const { return code == o.code && params == o.params; }
};

std::ostream& operator<<(std::ostream& os, const Err& e)
{
    os << e.code << "(";
    for (const std::string& p : e.params)
        os << " '" << p << "'";
    return os << " )";
}

// The status of a call together with the errors of its qv fault. errors stays empty on SOAP_OK,
// and also on a fault whose detail is of another type.
struct Reply {
    int status = SOAP_OK;
    std::vector<Err> errors;
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const Err& e : errors)
            out.push_back(e.code);
        return out;
    }
};

// Must run while the Call is alive, because the fault lives in that call's context. Null parameter
// values are read as empty strings.
Reply replyOf(int status, Call& call)
{
    Reply reply{status, {}};
    const struct soap* soap = call.soap();
    if (!soap->fault || !soap->fault->detail || soap->fault->detail->__type != SOAP_TYPE_qv__Fault)
        return reply;
    const qv__Fault* fault = static_cast<const qv__Fault*>(soap->fault->detail->fault);
    for (int i = 0; i < fault->errors.__size; ++i) {
        const qv__Error& error = fault->errors.__ptr[i];
        Err e{error.err_code, {}};
        for (int j = 0; j < error.err_params.__size; ++j)
            e.params.push_back(error.err_params.__ptr[j].param_value ? error.err_params.__ptr[j].param_value : "");
        reply.errors.push_back(e);
    }
    return reply;
}

// A connection as a client sends it.
struct Conn {
    const char* name = "c1";
    const char* mgr = "127.0.0.1";
    int port = 0;
    const char* type = "sarvex";
    // Each pair is a qv__NameTypes number and its value. The tests show option 1 carrying the user
    // and option 2 the password.
    std::vector<std::pair<int, std::string>> options;
    // A datatype mapped to a format (0: none).
    const char* mappedDatatype = "VARCHAR2";
    // Any nonzero value makes wire send one datatype entry for mappedDatatype, whose only format
    // has this type and is marked selected.
    int mappedFormat = 0;
};

// A null value stays null, so a test can send a connection with that element absent; any other
// value is copied into the context's memory.
char* text(struct soap* soap, const char* value)
{
    return value ? soap_strdup(soap, value) : nullptr;
}

// Builds the request's qv__Connection in the call's context, so it is freed together with the
// Call. Every struct is defaulted first, so fields left unset go out empty.
qv__Connection* wire(struct soap* soap, const Conn& c)
{
    qv__Connection* w = soap_new_qv__Connection(soap);
    soap_default_qv__Connection(soap, w);
    w->conn.name = text(soap, c.name);
    w->conn.mgr_name = text(soap, c.mgr);
    w->conn.port = c.port;
    w->conn.type = text(soap, c.type);
    if (!c.options.empty()) {
        // The array is allocated for all options at once, and __size counts up as each entry is
        // filled, so it never exceeds that allocation.
        w->options.__ptr = soap_new_qv__NameValuePair(soap, int(c.options.size()));
        for (const auto& option : c.options) {
            qv__NameValuePair& entry = w->options.__ptr[w->options.__size++];
            soap_default_qv__NameValuePair(soap, &entry);
            entry.name = static_cast<qv__NameTypes>(option.first);
            entry.value = text(soap, option.second.c_str());
        }
    }
    if (c.mappedFormat != 0) {
        w->datatypes = soap_new_qv__ArrayOfConnectionDatatypeInfo(soap);
        soap_default_qv__ArrayOfConnectionDatatypeInfo(soap, w->datatypes);
        w->datatypes->__ptr = soap_new_qv__ConnectionDatatypeInfo(soap, 1);
        w->datatypes->__size = 1;
        qv__ConnectionDatatypeInfo& info = w->datatypes->__ptr[0];
        soap_default_qv__ConnectionDatatypeInfo(soap, &info);
        info.datatype = text(soap, c.mappedDatatype);
        info.formats.__ptr = soap_new_qv__ConnectionComparisonFormat(soap, 1);
        info.formats.__size = 1;
        qv__ConnectionComparisonFormat& format = info.formats.__ptr[0];
        soap_default_qv__ConnectionComparisonFormat(soap, &format);
        format.format_type = static_cast<qv__ComparisonFormatType>(c.mappedFormat);
        format.format_name = text(soap, "mapped");
        // is_selected is an optional pointer field, so its bool is allocated in the context's
        // memory.
        format.is_selected = static_cast<bool*>(soap_malloc(soap, sizeof(bool)));
        *format.is_selected = true;
    }
    return w;
}

// What a client reads of a comparison format; -2 stands for an absent number.
struct FormatSeen {
    int format;
    std::string name;
    int system;
    int key;
    int order;
    bool isDefault;
    bool isSelected;
    int precision;
};

struct DatatypeSeen {
    std::string name;
    int number;
    std::vector<FormatSeen> formats;
};

// A null array, which ConnectionGet gives for a connection without a catalogue, yields an empty
// vector. Absent order and precision are read as -2, and absent flags as false.
std::vector<DatatypeSeen> datatypesOf(const qv__ArrayOfConnectionDatatypeInfo* array)
{
    std::vector<DatatypeSeen> out;
    for (int i = 0; array && i < array->__size; ++i) {
        const qv__ConnectionDatatypeInfo& info = array->__ptr[i];
        DatatypeSeen seen{info.datatype ? info.datatype : "", info.datatype_number, {}};
        for (int j = 0; j < info.formats.__size; ++j) {
            const qv__ConnectionComparisonFormat& f = info.formats.__ptr[j];
            seen.formats.push_back({int(f.format_type), f.format_name ? f.format_name : "", int(f.default_format_type),
                                    int(f.key_format_type), f.order ? *f.order : -2, f.is_default && *f.is_default,
                                    f.is_selected && *f.is_selected, f.precision ? *f.precision : -2});
        }
        out.push_back(seen);
    }
    return out;
}

// Returns a pointer into all, which is valid only while that vector is unchanged, or null when no
// datatype has the name.
const DatatypeSeen* findDatatype(const std::vector<DatatypeSeen>& all, const std::string& name)
{
    for (const DatatypeSeen& d : all)
        if (d.name == name)
            return &d;
    return nullptr;
}

struct ObjectSeen {
    std::string name;
    std::vector<std::pair<int, std::string>> attributes;
    // The attribute ids in reply order, for checks on which attributes came back without looking
    // at their values.
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const auto& a : attributes)
            out.push_back(a.first);
        return out;
    }
};

// The password attributes of the logon requests an agent received.
std::vector<std::string> logonPasswords(const ScriptedAgentHost& host)
{
    // Each logon request adds one entry: the text between password=" and the next quote, or "?"
    // when the attribute is missing. For example, in password="ab" the value starts at at + 10, 10
    // being the length of password=", and ends before the closing quote, giving ab.
    std::vector<std::string> out;
    for (const std::string& request : host.agentRequests()) {
        if (request.find("rqst-logon") == std::string::npos)
            continue;
        const size_t at = request.find("password=\"");
        out.push_back(at == std::string::npos ? "?" : request.substr(at + 10, request.find('"', at + 10) - at - 10));
    }
    return out;
}

class BrowseTest : public DefinitionServiceTest {
protected:
    void SetUp() override
    {
        DefinitionServiceTest::SetUp();
        // When the parent fixture skipped (for example with no MariaDB available) or failed, the
        // browse setup stops here.
        if (HasFatalFailure() || IsSkipped())
            return;
        database_ = agentDir_.file("browse.db");
        // Two tables and a view give the listing tests three objects to page through. T1's four
        // columns and primary key give the column and index lookups their results.
        sqliteExec(database_, "CREATE TABLE T1 (ID INTEGER PRIMARY KEY, NAME TEXT, AMOUNT REAL, NOTE TEXT);"
                              "CREATE TABLE T2 (A INTEGER);"
                              "CREATE VIEW V1 AS SELECT ID, NAME FROM T1;");
        manager_ = std::make_unique<ManagerProcess>(database_, agentDir_.path());
        // Every helper below calls on this metadata session unless it is given another.
        meta_ = metaSessionStart();
        ASSERT_NE(meta_, 0u);
    }

    // A connection to the test's korvagent manager. Option 2 carries kPassword, which the tests
    // later search for in the logs.
    Conn korvagentConn() const
    {
        Conn c;
        c.port = manager_->port();
        c.options = {{1, "u"}, {2, kPassword}};
        return c;
    }

    // type is filled only on success. Errors are read from the same Call before it is freed.
    Reply checkMgr(const char* name, int port, std::string* type = nullptr)
    {
        Call c = call(meta_);
        qv__CheckMgrConnectionResponse r;
        const int status =
            soap_call_qv__CheckMgrConnection(c.soap(), c.url(), nullptr, const_cast<char*>(name), port, r);
        if (type && status == SOAP_OK)
            *type = r.type ? r.type : "";
        return replyOf(status, c);
    }
    Reply checkDb(const Conn& conn)
    {
        Call c = call(meta_);
        qv__CheckDbConnectionResponse r;
        return replyOf(soap_call_qv__CheckDbConnection(c.soap(), c.url(), nullptr, wire(c.soap(), conn), r), c);
    }
    Reply getDatatypes(const Conn& conn, std::vector<DatatypeSeen>* seen = nullptr)
    {
        Call c = call(meta_);
        qv__GetDbDatatypesResponse r;
        const int status = soap_call_qv__GetDbDatatypes(c.soap(), c.url(), nullptr, wire(c.soap(), conn), r);
        if (seen && status == SOAP_OK)
            *seen = datatypesOf(r.datatypes);
        return replyOf(status, c);
    }
    // A meta value of 0 means the test's own metadata session. handle receives the started
    // connection handle, or 0 on failure.
    Reply connStart(const Conn& conn, uint64_t* handle = nullptr, uint64_t meta = 0)
    {
        Call c = call(meta ? meta : meta_);
        qv__ConnStartResponse r;
        const int status = soap_call_qv__ConnStart(c.soap(), c.url(), nullptr, wire(c.soap(), conn), true, r);
        if (handle)
            *handle = status == SOAP_OK ? r.conn_handle : 0;
        return replyOf(status, c);
    }
    Reply connStop(uint64_t handle, uint64_t meta = 0)
    {
        Call c = call(meta ? meta : meta_);
        qv__ConnStopResponse r;
        return replyOf(soap_call_qv__ConnStop(c.soap(), c.url(), nullptr, handle, r), c);
    }
    // schema and table may be null to send those elements absent. list receives the list handle,
    // which can be 0 even on SOAP_OK, as it is for lookup type 6.
    Reply listOpen(uint64_t agent, int type, const char* schema, const char* table, uint64_t* list = nullptr)
    {
        Call c = call(meta_);
        qv__MetaLookupDescription description;
        soap_default_qv__MetaLookupDescription(c.soap(), &description);
        description.lookup_type = static_cast<qv__MetaLookupTypes>(type);
        description.schema = text(c.soap(), schema);
        description.table = text(c.soap(), table);
        qv__ConnMetaListOpenResponse r;
        const int status = soap_call_qv__ConnMetaListOpen(c.soap(), c.url(), nullptr, agent, &description, r);
        if (list)
            *list = status == SOAP_OK ? r.conn_meta_list_handle : 0;
        return replyOf(status, c);
    }
    // seen is cleared first and stays empty on failure, so a failed call never leaves the previous
    // page behind.
    Reply listNext(uint64_t list, int n, std::vector<ObjectSeen>* seen = nullptr)
    {
        Call c = call(meta_);
        qv__ConnMetaListNextResponse r;
        const int status = soap_call_qv__ConnMetaListNext(c.soap(), c.url(), nullptr, list, n, r);
        if (seen) {
            seen->clear();
            for (int i = 0; status == SOAP_OK && i < r.data.__size; ++i) {
                ObjectSeen object{r.data.__ptr[i].name ? r.data.__ptr[i].name : "", {}};
                const qv__ArrayOfNameValuePair& attributes = r.data.__ptr[i].attributes;
                for (int j = 0; j < attributes.__size; ++j)
                    object.attributes.emplace_back(int(attributes.__ptr[j].name),
                                                   attributes.__ptr[j].value ? attributes.__ptr[j].value : "");
                seen->push_back(object);
            }
        }
        return replyOf(status, c);
    }
    Reply listClose(uint64_t list)
    {
        Call c = call(meta_);
        qv__ConnMetaListCloseResponse r;
        return replyOf(soap_call_qv__ConnMetaListClose(c.soap(), c.url(), nullptr, list, r), c);
    }
    // ms is passed through unchanged; the tests send 500 and -5.
    Reply metaWork(int ms, uint64_t meta = 0)
    {
        Call c = call(meta ? meta : meta_);
        qv__ConnMetaWorkResponse r;
        return replyOf(soap_call_qv__ConnMetaWork(c.soap(), c.url(), nullptr, ms, r), c);
    }
    Reply connectionCreate(const Conn& conn)
    {
        Call c = call(meta_);
        qv__ConnectionCreateResponse r;
        return replyOf(soap_call_qv__ConnectionCreate(c.soap(), c.url(), nullptr, wire(c.soap(), conn), r), c);
    }
    Reply connectionUpdate(const Conn& conn, unsigned handle)
    {
        Call c = call(meta_);
        qv__Connection* w = wire(c.soap(), conn);
        // The update names its target by the handle an earlier ConnectionGet returned.
        w->handle = handle;
        qv__ConnectionUpdateResponse r;
        return replyOf(soap_call_qv__ConnectionUpdate(c.soap(), c.url(), nullptr, w, r), c);
    }
    // Each out-pointer is optional and is written only when the call succeeded and returned a
    // connection. hasDatatypes tells an absent catalogue apart from an empty one.
    Reply connectionGet(const char* name, unsigned* handle, std::vector<DatatypeSeen>* seen, bool* hasDatatypes)
    {
        Call c = call(meta_);
        qv__ConnectionGetResponse r;
        const int status = soap_call_qv__ConnectionGet(c.soap(), c.url(), nullptr, const_cast<char*>(name), r);
        if (status == SOAP_OK && r.conn) {
            if (handle)
                *handle = r.conn->handle;
            if (seen)
                *seen = datatypesOf(r.conn->datatypes);
            if (hasDatatypes)
                *hasDatatypes = r.conn->datatypes != nullptr;
        }
        return replyOf(status, c);
    }

    // The server's log file under the root followed by the child's captured output, so a search
    // for a password covers both.
    std::string serverLog() const { return readRootFile("shared/logs/korvessa.log") + server_->output(); }
    // Every log line of the manager and its agents.
    std::string agentLogs() const { return allLogText(agentDir_.path()); }
    // The agents the manager started so far.
    size_t managerStarts() const { return countText(readFile(agentDir_.file("korvagent-manager.log")), "START "); }

    static constexpr const char* kPassword = "pwQ7zr";
    TempDir agentDir_{"korv-browse"};
    // This database_ is BrowseTest's own member and hides the fixture's member of the same name.
    // The fixture's TearDown therefore still sees an empty name and drops no MariaDB database.
    std::string database_;
    std::unique_ptr<ManagerProcess> manager_;
    uint64_t meta_ = 0;
};

// Only the SQLite repository is instantiated for this suite, so GetParam() is false in all its
// tests.
INSTANTIATE_TEST_SUITE_P(Sqlite, BrowseTest, ::testing::Values(false));

TEST_P(BrowseTest, CheckMgrConnectionAnswersTheKindOrWhyNot)
{
    std::string type;
    ASSERT_EQ(checkMgr("127.0.0.1", manager_->port(), &type).status, SOAP_OK);
    EXPECT_EQ(type, "sarvex");

    // A port with nothing listening gives code 9 with the host as its only parameter.
    const int nobody = freePort();
    EXPECT_EQ(checkMgr("127.0.0.1", nobody).errors, (std::vector<Err>{{9, {"127.0.0.1"}}}));

    // A scripted manager that reports a version below the required one. The server refuses it with
    // 231, giving host, port and both versions.
    ScriptedManager old("OK\tA\tB\tsarvex\tC\t0000000200040019\t");
    EXPECT_EQ(checkMgr("127.0.0.1", old.port()).errors,
              (std::vector<Err>{{231,
                                 {"127.0.0.1", std::to_string(old.port()),
                                  "Korvagt version is : 0x00000002, it must be at least : 0x00030019."}}}));

    // An absent host is refused before anything is contacted.
    EXPECT_EQ(checkMgr(nullptr, old.port()).errors, (std::vector<Err>{{15, {"name"}}}));
    // Exactly one connection, from the version check; the call with the null host never reached
    // the manager.
    EXPECT_EQ(old.connections(), 1);
}

TEST_P(BrowseTest, ListsTablesColumnsAndIndexesThroughAStartedAgent)
{
    uint64_t agent = 0;
    ASSERT_EQ(connStart(korvagentConn(), &agent).status, SOAP_OK);
    EXPECT_NE(agent, 0u);

    uint64_t tables = 0;
    // Lookup type 3 with schema main lists the tables and the view. A page of 2 returns T1 and T2
    // first, and the next page returns only V1.
    ASSERT_EQ(listOpen(agent, 3, "main", nullptr, &tables).status, SOAP_OK);
    std::vector<ObjectSeen> seen;
    ASSERT_EQ(listNext(tables, 2, &seen).status, SOAP_OK);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "T1");
    EXPECT_EQ(seen[1].name, "T2");
    for (const ObjectSeen& object : seen)
        EXPECT_EQ(object.ids(), std::vector<int>{106}) << object.name;
    ASSERT_EQ(listNext(tables, 2, &seen).status, SOAP_OK);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "V1");
    EXPECT_EQ(seen[0].attributes, (std::vector<std::pair<int, std::string>>{{106, "VIEW"}}));
    // Exhausted: empty, and the list stays open.
    ASSERT_EQ(listNext(tables, 2, &seen).status, SOAP_OK);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(listClose(tables).status, SOAP_OK);
    // A closed list handle is unknown, giving code 4 naming Metalist for both close and next.
    EXPECT_EQ(listClose(tables).errors, (std::vector<Err>{{4, {"Metalist"}}}));
    EXPECT_EQ(listNext(tables, 2).errors, (std::vector<Err>{{4, {"Metalist"}}}));

    uint64_t columns = 0;
    ASSERT_EQ(listOpen(agent, 4, "main", "T1", &columns).status, SOAP_OK);
    // A page size of 1 still returned all four columns, so this lookup's reply is not capped by
    // the requested count.
    ASSERT_EQ(listNext(columns, 1, &seen).status, SOAP_OK);
    ASSERT_EQ(seen.size(), 4u);
    const char* names[] = {"ID", "NAME", "AMOUNT", "NOTE"};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].name, names[i]);
        EXPECT_EQ(seen[i].ids(), (std::vector<int>{103, 113, 112})) << seen[i].name;
    }

    uint64_t indexes = 0;
    ASSERT_EQ(listOpen(agent, 5, "main", "T1", &indexes).status, SOAP_OK);
    ASSERT_EQ(listNext(indexes, 10, &seen).status, SOAP_OK);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].attributes, (std::vector<std::pair<int, std::string>>{{101, "pk"}, {107, "false"}, {102, "ID"}}));

    // Required elements, and a table that is not there.
    EXPECT_EQ(listOpen(agent, 3, nullptr, nullptr).errors, (std::vector<Err>{{33, {"1", "schema"}}}));
    EXPECT_EQ(listOpen(agent, 4, "main", nullptr).errors, (std::vector<Err>{{33, {"2", "table"}}}));
    const Reply missing = listOpen(agent, 4, "main", "NOPE");
    // A missing table yields three errors. First comes 20 with host, port, an empty element,
    // schema and table. Then come the agent's pair, 26 and 27, with 27 carrying the agent's own
    // code 102.
    ASSERT_EQ(missing.codes(), (std::vector<int>{20, 26, 27}));
    EXPECT_EQ(missing.errors[0].params, (Names{"127.0.0.1", std::to_string(manager_->port()), "", "main", "NOPE"}));
    EXPECT_EQ(missing.errors[2].params.at(0), "102");
    // A lookup type outside 1 to 5 sends nothing and answers handle 0.
    uint64_t none = 1;
    EXPECT_EQ(listOpen(agent, 6, "main", "T1", &none).status, SOAP_OK);
    EXPECT_EQ(none, 0u);

    // agent + 1 is a handle the server never issued, so the lookup is refused as an unknown
    // connection.
    EXPECT_EQ(listOpen(agent + 1, 1, nullptr, nullptr).errors, (std::vector<Err>{{4, {"Connection"}}}));
    EXPECT_EQ(connStop(agent).status, SOAP_OK);
    // The second stop finds no such connection.
    EXPECT_EQ(connStop(agent).errors, (std::vector<Err>{{4, {"Connection"}}}));

    // The logon password reached the agent but no log.
    EXPECT_EQ(serverLog().find(kPassword), std::string::npos);
    EXPECT_EQ(agentLogs().find(kPassword), std::string::npos);
}

TEST_P(BrowseTest, StoppingTheMetadataSessionEndsItsAgents)
{
    uint64_t first = 0;
    uint64_t second = 0;
    ASSERT_EQ(connStart(korvagentConn(), &first).status, SOAP_OK);
    ASSERT_EQ(connStart(korvagentConn(), &second).status, SOAP_OK);
    uint64_t list = 0;
    // A list is left open on the first agent, so the stop below has to end agents that still have
    // lists.
    ASSERT_EQ(listOpen(first, 1, nullptr, nullptr, &list).status, SOAP_OK);
    const std::vector<pid_t> agents = loggedAgentPids(agentDir_.path());
    ASSERT_EQ(agents.size(), 2u);

    // Stopping the metadata session ends both agent processes. Afterwards its handle is refused
    // with 164.
    metaSessionStop(meta_);
    for (pid_t pid : agents)
        EXPECT_TRUE(processGone(pid)) << pid;
    EXPECT_EQ(connStop(first).codes(), std::vector<int>{164});
}

TEST_P(BrowseTest, StoppingTheSessionEndsWhatItMade)
{
    uint64_t agent = 0;
    ASSERT_EQ(connStart(korvagentConn(), &agent).status, SOAP_OK);
    uint64_t metaList = 0;
    ASSERT_EQ(listOpen(agent, 3, "main", nullptr, &metaList).status, SOAP_OK);
    const uint64_t connections = open(family("Connection"), meta_);
    ASSERT_NE(connections, 0u);
    uint64_t reader = 0;
    {
        // call(0) sends no metadata session, because the statistics reader and the prepared run
        // job are made under the session itself.
        Call c = call(0);
        qv__RunStatsOpenResponse r;
        ASSERT_EQ(soap_call_qv__RunStatsOpen(c.soap(), c.url(), nullptr, qvRunningStatsAllJobs, 1, nullptr, r),
                  SOAP_OK);
        reader = r.run_stats_handle;
    }
    uint64_t runJob = 0;
    {
        Call c = call(0);
        qv__RunJobPrepareResponse r;
        ASSERT_EQ(soap_call_qv__RunJobPrepare(c.soap(), c.url(), nullptr, const_cast<char*>("nightly"), r), SOAP_OK);
        runJob = r.run_job_handle;
    }
    const std::vector<pid_t> agents = loggedAgentPids(agentDir_.path());
    ASSERT_EQ(agents.size(), 1u);

    {
        // The session is stopped through a call that also names meta_. The server log must then
        // report one metadata session, one reader and one run job closed with it.
        Call c = call(meta_);
        qv__SessionStopResponse r;
        ASSERT_EQ(soap_call_qv__SessionStop(c.soap(), c.url(), nullptr, r), SOAP_OK);
    }
    EXPECT_TRUE(waitForProcessExit(agents[0])) << "the agent of the stopped session's metadata session";
    EXPECT_NE(serverLog().find("closed with it: 1 metadata session(s), 1 statistics reader(s), 1 prepared run job(s)"),
              std::string::npos);

    // The stopped session's handle is refused, and a new session finds none
    // of its objects.
    EXPECT_EQ(connStop(agent).codes(), std::vector<int>{8});
    Call start(url_, 0, 0);
    qv__SessionStartResponse started;
    ASSERT_EQ(soap_call_qv__SessionStart(start.soap(), url_.c_str(), nullptr, &password_[0], started), SOAP_OK);
    // session_ is replaced so the following calls carry the new session. The old metadata list
    // then answers 164, and the reader and run job answer 4.
    session_ = start.receivedSession();
    EXPECT_EQ(listNext(metaList, 1).codes(), std::vector<int>{164});
    {
        Call c = call(0);
        qv__RunStatsNextResponse r;
        EXPECT_EQ(soap_call_qv__RunStatsNext(c.soap(), c.url(), nullptr, reader, r), SOAP_FAULT);
        EXPECT_EQ(c.faultCodes(), std::vector<int>{4});
    }
    {
        Call c = call(0);
        qv__RunJobDescribeResponse r;
        EXPECT_EQ(soap_call_qv__RunJobDescribe(c.soap(), c.url(), nullptr, runJob, r), SOAP_FAULT);
        EXPECT_EQ(c.faultCodes(), std::vector<int>{4});
    }
}

TEST_P(BrowseTest, DatatypeCatalogueIsLoadedOnceAndMarksTheMapping)
{
    Conn conn = korvagentConn();
    conn.mappedFormat = 2; // VARCHAR2 as string_en
    std::vector<DatatypeSeen> seen;
    ASSERT_EQ(getDatatypes(conn, &seen).status, SOAP_OK);
    std::vector<std::string> names;
    for (const DatatypeSeen& d : seen)
        names.push_back(d.name);
    // The catalogue must come back sorted by name and hold eight datatypes for this manager.
    Names sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(names.size(), 8u);

    const DatatypeSeen* number = findDatatype(seen, "NUMBER");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->number, 2);
    // float, dec_float and number itself; the others meet as dec_float.
    ASSERT_EQ(number->formats.size(), 3u);
    // The three NUMBER formats in reply order. Only 15 is the default, has order 0 and names
    // itself as system and key type; the other two carry 13 and order 1.
    const int formats[] = {12, 13, 15};
    for (size_t i = 0; i < 3; ++i) {
        const FormatSeen& f = number->formats[i];
        EXPECT_EQ(f.format, formats[i]);
        EXPECT_EQ(f.isDefault, f.format == 15);
        EXPECT_FALSE(f.isSelected);
        EXPECT_EQ(f.system, f.format == 15 ? 15 : 13);
        EXPECT_EQ(f.key, f.format == 15 ? 15 : 13);
        EXPECT_EQ(f.order, f.format == 15 ? 0 : 1);
        // Only number carries a precision.
        EXPECT_EQ(f.precision, f.format == 15 ? -1 : -2);
    }
    EXPECT_EQ(number->formats[2].name, "number");

    const DatatypeSeen* varchar = findDatatype(seen, "VARCHAR2");
    ASSERT_NE(varchar, nullptr);
    ASSERT_EQ(varchar->formats.size(), 2u);
    EXPECT_TRUE(varchar->formats[0].isDefault);
    EXPECT_FALSE(varchar->formats[0].isSelected);
    EXPECT_EQ(varchar->formats[1].name, "string_en");
    EXPECT_TRUE(varchar->formats[1].isSelected);

    // Kept by the server: the second call starts no agent.
    const size_t starts = managerStarts();
    EXPECT_EQ(starts, 1u);
    ASSERT_EQ(getDatatypes(conn, &seen).status, SOAP_OK);
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(managerStarts(), starts);

    // A stored connection comes back with the catalogue and its mapping.
    ASSERT_EQ(connectionCreate(conn).status, SOAP_OK);
    bool hasDatatypes = false;
    ASSERT_EQ(connectionGet("c1", nullptr, &seen, &hasDatatypes).status, SOAP_OK);
    ASSERT_TRUE(hasDatatypes);
    varchar = findDatatype(seen, "VARCHAR2");
    ASSERT_NE(varchar, nullptr);
    ASSERT_EQ(varchar->formats.size(), 2u);
    EXPECT_TRUE(varchar->formats[1].isSelected);

    // No manager listening: 16, then the agent's error.
    Conn nowhere = conn;
    nowhere.name = "c2";
    nowhere.port = freePort();
    const Reply failed = getDatatypes(nowhere);
    ASSERT_GE(failed.errors.size(), 2u);
    EXPECT_EQ(failed.errors[1].code, 26);
    EXPECT_EQ(failed.errors[0], (Err{16, {"127.0.0.1", std::to_string(nowhere.port)}}));
    // ConnectionGet still answers, without datatypes.
    ASSERT_EQ(connectionCreate(nowhere).status, SOAP_OK);
    ASSERT_EQ(connectionGet("c2", nullptr, nullptr, &hasDatatypes).status, SOAP_OK);
    EXPECT_FALSE(hasDatatypes);
}

TEST_P(BrowseTest, RefusedLogonLeavesNoAgent)
{
    // Logons of user "ok" pass; every other one is refused.
    ScriptedAgentHost host([](const std::string& request) {
        // Any logon without user-id="ok" gets an IPC reply with code 12; every other request is
        // answered ok.
        if (request.find("rqst-logon") != std::string::npos && request.find("user-id=\"ok\"") == std::string::npos)
            return ScriptedAgentHost::text("<IPC code=\"12\" msg=\"denied\"/>");
        return ScriptedAgentHost::ok();
    });
    Conn conn;
    conn.port = host.managerPort();
    conn.options = {{1, "nobody"}, {2, "x"}};
    // The check and the start both report 28 with no parameters, followed by the agent's pair. The
    // refused start leaves no connection, so handle 1 is unknown.
    const std::vector<Err> refused = {{28, {}}, {26, {"1", "Agent replied with error code"}}, {27, {"12", "denied"}}};
    EXPECT_EQ(checkDb(conn).errors, refused);
    EXPECT_EQ(connStart(conn).errors, refused);
    EXPECT_EQ(connStop(1).errors, (std::vector<Err>{{4, {"Connection"}}}));

    // The options now hold no option 2, and a logon with user ok is accepted.
    conn.options = {{1, "ok"}};
    EXPECT_EQ(checkDb(conn).status, SOAP_OK);
    uint64_t agent = 0;
    ASSERT_EQ(connStart(conn, &agent).status, SOAP_OK);
    // A lookup without its required element sends nothing.
    const size_t sent = host.agentRequests().size();
    EXPECT_EQ(listOpen(agent, 3, nullptr, nullptr).codes(), std::vector<int>{33});
    EXPECT_EQ(host.agentRequests().size(), sent);

    // Absent required strings of the connection: 15, nothing contacted.
    const int managerCalls = int(host.managerRequests().size());
    Conn unnamed = conn;
    unnamed.mgr = nullptr;
    EXPECT_EQ(connStart(unnamed).errors, (std::vector<Err>{{15, {"mgr-name"}}}));
    unnamed = conn;
    unnamed.name = nullptr;
    EXPECT_EQ(checkDb(unnamed).errors, (std::vector<Err>{{15, {"name"}}}));
    EXPECT_EQ(int(host.managerRequests().size()), managerCalls);
}

TEST_P(BrowseTest, StoredPasswordServesAConnectionSentWithoutOne)
{
    ScriptedAgentHost stored;
    ScriptedAgentHost other;
    Conn conn;
    conn.port = stored.managerPort();
    conn.options = {{1, "u"}, {2, "s3cret"}};
    // The stored connection carries its password under option 2.
    ASSERT_EQ(connectionCreate(conn).status, SOAP_OK);
    // An update without a password keeps the stored one (and ConnectionGet
    // logs on with it to read the catalogue).
    unsigned handle = 0;
    ASSERT_EQ(connectionGet("c1", &handle, nullptr, nullptr).status, SOAP_OK);
    // The update leaves option 2 out and sends option 6 instead.
    conn.options = {{1, "u"}, {6, "7200"}};
    ASSERT_EQ(connectionUpdate(conn, handle).status, SOAP_OK);

    // Neither start sends a password. Every logon at stored, including the one ConnectionGet made,
    // must carry the stored password. The single logon at other, whose connection differs only in
    // port, carries an empty one.
    ASSERT_EQ(connStart(conn).status, SOAP_OK);
    Conn elsewhere = conn;
    elsewhere.port = other.managerPort();
    ASSERT_EQ(connStart(elsewhere).status, SOAP_OK);
    const std::vector<std::string> passwords = logonPasswords(stored);
    ASSERT_FALSE(passwords.empty());
    for (const std::string& password : passwords)
        EXPECT_EQ(password, "s3cret");
    EXPECT_EQ(logonPasswords(other), std::vector<std::string>{""});
    EXPECT_EQ(serverLog().find("s3cret"), std::string::npos);
}

TEST_P(BrowseTest, ConnMetaWorkWaitsAndCallsOnOneSessionTakeTurns)
{
    auto begin = std::chrono::steady_clock::now();
    // A positive time makes ConnMetaWork take at least that long; a negative time is accepted
    // without a fault.
    EXPECT_EQ(metaWork(500).status, SOAP_OK);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
    EXPECT_EQ(metaWork(-5).status, SOAP_OK);

    // An agent whose logon waits until the test lets it answer holds a
    // ConnStart, and with it the metadata session, for as long as it likes.
    std::mutex mutex;
    std::condition_variable released;
    bool answer = false;
    // The logon handler holds back the agent's reply until answer is set, keeping the first
    // ConnStart inside the server.
    ScriptedAgentHost host([&](const std::string& request) {
        if (request.find("rqst-logon") != std::string::npos) {
            std::unique_lock<std::mutex> lock(mutex);
            released.wait(lock, [&] { return answer; });
        }
        return ScriptedAgentHost::ok();
    });
    Conn conn;
    conn.port = host.managerPort();
    std::atomic<int> order{0};
    std::thread start([&] {
        EXPECT_EQ(connStart(conn).status, SOAP_OK);
        ++order;
    });
    auto logonSent = [&] {
        for (const std::string& request : host.agentRequests())
            if (request.find("rqst-logon") != std::string::npos)
                return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls for up to 60 seconds until the logon has reached the agent, so the ConnStart is known
    // to be in progress before the second call begins.
    while (!logonSent() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(logonSent());
    std::thread work([&] {
        EXPECT_EQ(metaWork(-5).status, SOAP_OK);
        ++order;
    });
    // The waiting call is held back while the first one runs. Once both are
    // let go, their replies race to the client threads, so only the hold
    // itself is checked, not which client sees its answer first.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // order counts finished calls. After 300 ms it is still 0, because ConnMetaWork on the same
    // metadata session waits for the held ConnStart.
    EXPECT_EQ(order.load(), 0);
    {
        // answer is set under the mutex, so the waiting handler cannot miss it between its check
        // and its wait.
        std::lock_guard<std::mutex> lock(mutex);
        answer = true;
    }
    released.notify_all();
    start.join();
    work.join();
    EXPECT_EQ(order.load(), 2);
}

TEST_P(BrowseTest, AFullListTableAnswers23ThenTheLookupsCode)
{
    uint64_t agent = 0;
    ASSERT_EQ(connStart(korvagentConn(), &agent).status, SOAP_OK);
    // A hundred lists fill the metadata list table. The next open fails with 23 naming
    // HandleMgrNoMoreHandles, followed by 17 with the manager's host and port.
    std::vector<uint64_t> lists(100);
    for (uint64_t& list : lists)
        ASSERT_EQ(listOpen(agent, 1, nullptr, nullptr, &list).status, SOAP_OK);
    const Reply full = listOpen(agent, 1, nullptr, nullptr);
    ASSERT_EQ(full.codes(), (std::vector<int>{23, 17}));
    ASSERT_EQ(full.errors[0].params.size(), 4u);
    EXPECT_EQ(full.errors[0].params[2], "HandleMgrNoMoreHandles");
    // The table's name filled into "No free %s handles: ".
    EXPECT_EQ(full.errors[0].params[3].rfind("No free meta session list handles: ", 0), 0u) << full.errors[0].params[3];
    EXPECT_EQ(full.errors[1].params, (Names{"127.0.0.1", std::to_string(manager_->port())}));

    // Closing any one list frees a slot, so the next open succeeds again.
    ASSERT_EQ(listClose(lists[42]).status, SOAP_OK);
    EXPECT_EQ(listOpen(agent, 1, nullptr, nullptr).status, SOAP_OK);
}

} // namespace
