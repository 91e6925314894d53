// The session, metadata-session and administration operations against the
// built server on a new root: the header checks of the frame, the faults with
// their error lists, and the client's own session code end to end.
#include <gtest/gtest.h>

#include <fstream>

#include "ServerProcessSupport.h"
#include "app/korvcli/ClientSession.h"
#include "app/korvessa2_0/soap/ServiceSoapMode.h"
#include "soapH.h"

namespace {

// One call on a fresh context with exactly the header given (none when null).
class RawCall {
public:
    // Each RawCall has its own context, so the fault and header read back belong to this one call
    // alone.
    RawCall() : soap_(soap_new1(kServiceSoapMode)) { }
    ~RawCall()
    {
        // The header may point at the member sent_. Dropping that pointer first leaves the context
        // holding only what it allocated when it is destroyed, ended and freed.
        soap_->header = nullptr;
        soap_destroy(soap_);
        soap_end(soap_);
        soap_free(soap_);
    }
    // Copies the header into sent_, so the caller's header may go out of scope before the call is
    // made. Null sends the call with no header at all. The returned context goes to the soap_call_
    // function.
    struct soap* prepare(const SOAP_ENV__Header* header)
    {
        if (header) {
            sent_ = *header;
            soap_->header = &sent_;
        } else {
            soap_->header = nullptr;
        }
        return soap_;
    }
    // The codes of the fault's error list, empty when there is none.
    std::vector<int> faultCodes() const
    {
        std::vector<int> codes;
        // An empty list comes back unless the fault's detail is a qv__Fault, so a failure without
        // that detail compares as no codes.
        if (!soap_->fault || !soap_->fault->detail || soap_->fault->detail->__type != SOAP_TYPE_qv__Fault)
            return codes;
        // detail->fault is untyped; its type is named by __type, which was checked above.
        const qv__Fault* fault = static_cast<const qv__Fault*>(soap_->fault->detail->fault);
        for (int i = 0; i < fault->errors.__size; ++i)
            codes.push_back(fault->errors.__ptr[i].err_code);
        return codes;
    }
    // There are no checks here. Each caller reads this only after an ASSERT on faultCodes has
    // passed.
    const qv__Error& firstError() const
    {
        return static_cast<const qv__Fault*>(soap_->fault->detail->fault)->errors.__ptr[0];
    }
    // After a call this is the header of the response, which is how the tests read the handles the
    // server hands out or echoes.
    const SOAP_ENV__Header* received() const { return soap_->header; }

private:
    struct soap* soap_;
    // The copy that soap_->header points at while a call runs.
    SOAP_ENV__Header sent_{};
};

// Builds a header with both handles. The tests pass 0 where a handle is not meant to be given.
SOAP_ENV__Header header(uint64_t authorization, uint64_t metaSession)
{
    SOAP_ENV__Header h;
    h.qv__authorization_handle = authorization;
    h.qv__metaSession_handle = metaSession;
    return h;
}

// Each test starts its own server on a new root and stops it with SIGTERM in TearDown. Subclasses
// change only the configuration, through extraConfiguration.
class ServiceCoreTest : public ServerProcessTest {
protected:
    // Lines added to the root's configuration before the server starts.
    virtual std::string extraConfiguration() const { return ""; }

    void SetUp() override
    {
        makeRoot();
        // Appended to korvessa.cfg before start, so the server reads it at startup.
        // OneSessionServerTest uses this to shrink the session table.
        if (!extraConfiguration().empty()) {
            std::ofstream config(root() + "/shared/conf/korvessa.cfg", std::ios::app);
            config << extraConfiguration();
        }
        server_ = start(true);
        ASSERT_TRUE(waitStarted(*server_)) << server_->output();
        password_ = servicePassword();
        // port_ comes from ServerProcessTest, and every call below targets this URL.
        url_ = "http://127.0.0.1:" + std::to_string(port_);
    }
    void TearDown() override
    {
        // ClientQueryAndShutdown resets server_ after the process has exited, so only a child
        // still held is signalled.
        if (server_) {
            server_->signal(SIGTERM);
            server_->wait();
        }
    }
    // SessionStart with the given password and header; the handle, or 0.
    uint64_t sessionStart(const std::string& password, const SOAP_ENV__Header* sent, RawCall& call)
    {
        qv__SessionStartResponse response;
        // A copy, because the generated call takes a non-const char*.
        std::string text = password;
        if (soap_call_qv__SessionStart(call.prepare(sent), url_.c_str(), nullptr, &text[0], response) != SOAP_OK)
            return 0;
        // The new handle arrives in the response header, not the body. A reply without a header
        // yields 0, the same as a failed call.
        return call.received() ? call.received()->qv__authorization_handle : 0;
    }
    uint64_t openSession()
    {
        RawCall call;
        return sessionStart(password_, nullptr, call);
    }
    uint64_t openMetaSession(uint64_t session)
    {
        RawCall call;
        SOAP_ENV__Header h = header(session, 0);
        qv__MetaSessionStartResponse response;
        if (soap_call_qv__MetaSessionStart(call.prepare(&h), url_.c_str(), nullptr, response) != SOAP_OK)
            return 0;
        // The metadata-session handle likewise arrives in the response header.
        return call.received()->qv__metaSession_handle;
    }
    std::string log() const { return readRootFile("shared/logs/korvessa.log"); }
    // Connection settings for the client-side helpers runAdminQuery and shutdownServer, aimed at
    // this server with the service password.
    ConnectionSettings settings() const
    {
        ConnectionSettings s;
        s.setUrl(url_.c_str());
        s.setPassword(password_.c_str());
        return s;
    }

    std::unique_ptr<ChildRun> server_;
    std::string password_;
    std::string url_;
};

} // namespace

TEST_F(ServiceCoreTest, SessionStartAndStop)
{
    RawCall first;
    uint64_t handle = sessionStart(password_, nullptr, first);
    ASSERT_NE(handle, 0u);
    // A plain session carries no metadata session, so the echoed metadata handle is 0.
    EXPECT_EQ(first.received()->qv__metaSession_handle, 0u);

    // The same password with the case of one letter changed.
    std::string wrong = password_;
    // XOR 0x20 flips the case of the first ASCII letter, e.g. 'a' (0x61) becomes 'A' (0x41), so
    // the password differs only in case. A password with no letters gets an 'x' appended instead.
    size_t letter = wrong.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (letter == std::string::npos)
        wrong += "x";
    else
        wrong[letter] = static_cast<char>(wrong[letter] ^ 0x20);
    RawCall bad;
    EXPECT_EQ(sessionStart(wrong, nullptr, bad), 0u);
    // Exactly one error code is expected, 7.
    EXPECT_EQ(bad.faultCodes(), std::vector<int>{7});

    // A SessionStart whose header already holds a handle is refused. The first two parameters of
    // its error are expected to be "Authorization id" and "0".
    RawCall twice;
    SOAP_ENV__Header withHandle = header(handle, 0);
    EXPECT_EQ(sessionStart(password_, &withHandle, twice), 0u);
    ASSERT_EQ(twice.faultCodes(), std::vector<int>{6});
    EXPECT_STREQ(twice.firstError().err_params.__ptr[0].param_value, "Authorization id");
    EXPECT_STREQ(twice.firstError().err_params.__ptr[1].param_value, "0");

    // Two stops on the same handle. The first succeeds; the second must find the session gone and
    // answer code 8.
    for (int round = 0; round < 2; ++round) {
        RawCall stop;
        qv__SessionStopResponse response;
        int status = soap_call_qv__SessionStop(stop.prepare(&withHandle), url_.c_str(), nullptr, response);
        if (round == 0) {
            EXPECT_EQ(status, SOAP_OK);
        } else {
            EXPECT_EQ(stop.faultCodes(), std::vector<int>{8}) << "the session is gone";
        }
    }
}

TEST_F(ServiceCoreTest, HeaderChecksOfTheFrame)
{
    // A real metadata handle is needed, so that meta ^ 1 below differs from it only in its lowest
    // bit.
    uint64_t session = openSession();
    ASSERT_NE(session, 0u);
    uint64_t meta = openMetaSession(session);
    ASSERT_NE(meta, 0u);
    struct Case {
        const char* name;
        bool withHeader;
        SOAP_ENV__Header sent;
        // operation picks which generated call the loop makes.
        int operation; // 0 MetaSessionStart, 1 MetaSessionStop, 2 Admin
        std::vector<int> codes;
    };
    // Each row expects a single code. The "no header" rows expect 5, while header(0, 0) expects 8,
    // so a zero handle is answered differently from a missing header.
    const Case cases[] = {
        {"no header, Admin", false, {}, 2, {5}},
        {"no header, MetaSessionStop", false, {}, 1, {5}},
        {"handle 0", true, header(0, 0), 2, {8}},
        {"stale metadata session", true, header(session, meta ^ 1), 1, {164}},
        {"metadata session already open", true, header(session, meta), 0, {6}},
        {"no session for MetaSessionStart", true, header(0, 0), 0, {8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawCall call;
        // With withHeader false no header is sent at all, even though sent holds a default value.
        // This keeps the no-header rows apart from header(0, 0).
        struct soap* soap = call.prepare(c.withHeader ? &c.sent : nullptr);
        int status;
        if (c.operation == 0) {
            qv__MetaSessionStartResponse r;
            status = soap_call_qv__MetaSessionStart(soap, url_.c_str(), nullptr, r);
        } else if (c.operation == 1) {
            qv__MetaSessionStopResponse r;
            status = soap_call_qv__MetaSessionStop(soap, url_.c_str(), nullptr, r);
        } else {
            qv__AdminResponse r;
            // A writable array, because the generated Admin call takes char*. The remaining nulls
            // leave its other parameters unset.
            char cmd[] = "show sessions";
            status = soap_call_qv__Admin(soap, url_.c_str(), nullptr, cmd, nullptr, nullptr, nullptr, nullptr, r);
        }
        EXPECT_NE(status, SOAP_OK);
        EXPECT_EQ(call.faultCodes(), c.codes);
    }
    // A successful call echoes both handles, and the session is still usable.
    RawCall ok;
    // This runs after the failing rows, so it shows that the stale-handle row did not close meta.
    SOAP_ENV__Header both = header(session, meta);
    qv__MetaSessionStopResponse r;
    ASSERT_EQ(soap_call_qv__MetaSessionStop(ok.prepare(&both), url_.c_str(), nullptr, r), SOAP_OK);
    EXPECT_EQ(ok.received()->qv__authorization_handle, session);
    EXPECT_EQ(ok.received()->qv__metaSession_handle, meta);
}

TEST_F(ServiceCoreTest, AdminCommands)
{
    uint64_t session = openSession();
    SOAP_ENV__Header h = header(session, 0);
    // Sends cmd with the session header. A null cmd is passed through as a null pointer, which the
    // third block expects to fault with code 15.
    auto admin = [&](const char* cmd, RawCall& call) {
        qv__AdminResponse r;
        std::string text = cmd ? cmd : "";
        return soap_call_qv__Admin(call.prepare(&h), url_.c_str(), nullptr, cmd ? &text[0] : nullptr, nullptr, nullptr,
                                   nullptr, nullptr, r);
    };
    {
        RawCall call;
        // An unknown command is answered SOAP_OK, not with a fault.
        EXPECT_EQ(admin("SHOW PROCESSES", call), SOAP_OK) << "an unknown command does nothing";
    }
    {
        RawCall call;
        EXPECT_NE(admin("test soap faults", call), SOAP_OK);
        ASSERT_EQ(call.faultCodes(), std::vector<int>{29});
        // The test fault's single error is expected to carry 18 parameters.
        EXPECT_EQ(call.firstError().err_params.__size, 18);
    }
    {
        RawCall call;
        EXPECT_NE(admin(nullptr, call), SOAP_OK);
        EXPECT_EQ(call.faultCodes(), std::vector<int>{15});
    }
    {
        RawCall call;
        // The log check at the end finds this reset with both values as eight hex digits: 0x4 is
        // logged as 0x00000004.
        EXPECT_EQ(admin("reset config server.trace_flags 0x4", call), SOAP_OK);
    }
    {
        RawCall call;
        // The run id follows "dump stacks" with no blank. The log's "not running" line for (12, 1,
        // 3) shows it was still read.
        EXPECT_EQ(admin("dump stacks(12, 1, 3)", call), SOAP_OK);
    }
    // The log is read once, after every command, since the reset and dump-stacks results appear
    // only there.
    std::string text = log();
    EXPECT_TRUE(contains(text, "Resetting server.trace_flags from 0x00000000 to 0x00000004.")) << text;
    EXPECT_TRUE(contains(text, "Job (runid=(12, 1, 3)) is not running."));
}

TEST_F(ServiceCoreTest, ClientQueryAndShutdown)
{
    // runAdminQuery prints to stdout, which is captured so its exact text can be compared.
    testing::internal::CaptureStdout();
    bool answered = runAdminQuery(settings(), "show sessions");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(answered) << out;
    EXPECT_TRUE(contains(log(), "Session MGR"));

    testing::internal::CaptureStdout();
    ConnectionSettings wrong = settings();
    wrong.setPassword("not the password");
    // The wrong password yields the service's own message, then the hint on where the password
    // comes from, and no raw SOAP fault dump.
    EXPECT_FALSE(runAdminQuery(wrong, "show sessions"));
    out = testing::internal::GetCapturedStdout();
    // The service's message first, then where the password comes from.
    EXPECT_EQ(out, "qv:SessionStart() failed: Bad password (qv:ErrBadPassword)\n"
                   "The service password is the first line of password.txt in the server's shared/conf: run korvcli "
                   "in that folder, or give the password with -p PASSWORD.\n");
    EXPECT_FALSE(contains(out, "SOAP 1.1 fault")) << out;
    // The server logs the same fault, named with its operation.
    EXPECT_TRUE(contains(log(), "qv:SessionStart fault qv:ErrBadPassword: Bad password")) << log();

    testing::internal::CaptureStdout();
    EXPECT_TRUE(shutdownServer(settings()));
    testing::internal::GetCapturedStdout();
    // After shutdownServer the process exits by itself with status 0. server_ is then reset, so
    // TearDown signals nothing.
    EXPECT_EQ(server_->wait(), 0);
    server_.reset();
    EXPECT_TRUE(
        contains(log(), "Shutdown requested by a client: the server shuts down once the running jobs have ended"))
        << log();
}

TEST_F(ServiceCoreTest, DescribeAnswersFromTheSettingsTables)
{
    uint64_t session = openSession();
    SOAP_ENV__Header h = header(session, 0);
    {
        RawCall call;
        qv__DescribeResponse r;
        // The run-options table is one group of three subgroups. The middle one holds the
        // overrides, whose item names are checked in order.
        ASSERT_EQ(soap_call_qv__Describe(call.prepare(&h), url_.c_str(), nullptr, qvRunOptions, r), SOAP_OK);
        EXPECT_EQ(r.name, 143);
        ASSERT_EQ(r.groups.__size, 1);
        const qv__ConfigGroup& group = r.groups.__ptr[0];
        ASSERT_EQ(group.subGroups.__size, 3);
        EXPECT_EQ(group.subGroups.__ptr[0].name, 144);
        EXPECT_EQ(group.subGroups.__ptr[2].name, 148);
        const qv__ConfigSubGroup& overrides = group.subGroups.__ptr[1];
        EXPECT_EQ(overrides.name, 147);
        std::vector<int> labels;
        for (int i = 0; i < overrides.configItems.__size; ++i)
            labels.push_back(overrides.configItems.__ptr[i].name);
        EXPECT_EQ(labels, (std::vector<int>{51, 79, 76, 35, 40}));
        // The fourth override is an enumeration of four values with default "binary".
        // DescribeSettingsTest expects it to share its default with the profiles table's format
        // item.
        const qv__ConfigItem& format = overrides.configItems.__ptr[3];
        ASSERT_NE(format.default_enumeration_value, nullptr);
        EXPECT_STREQ(format.default_enumeration_value, "binary");
        ASSERT_NE(format.enumeration_values, nullptr);
        EXPECT_EQ(format.enumeration_values->__size, 4);
        // The first override is an integer item ranging from 1 to 20 with default 4.
        const qv__ConfigItem& threads = overrides.configItems.__ptr[0];
        ASSERT_NE(threads.min_intval, nullptr);
        EXPECT_EQ(*threads.min_intval, 1);
        EXPECT_EQ(*threads.max_intval, 20);
        EXPECT_EQ(*threads.default_integer_value, 4);
    }
    {
        RawCall call;
        qv__DescribeResponse r;
        ASSERT_EQ(soap_call_qv__Describe(call.prepare(&h), url_.c_str(), nullptr, qvConnectionSettings, r), SOAP_OK);
        EXPECT_EQ(r.name, 123);
        ASSERT_EQ(r.groups.__size, 1);
        const qv__ConfigItem& timeout = r.groups.__ptr[0].subGroups.__ptr[0].configItems.__ptr[0];
        EXPECT_EQ(timeout.name, 102);
        EXPECT_EQ(*timeout.default_integer_value, 3600);
    }
}

TEST_F(ServiceCoreTest, ClientGeneratedFromTheWsdlUsesTheService)
{
    // Debian's python3 with zeep reads the generated WSDL and passes the
    // handles as the header parts it declares.
    ChildOptions inFolder;
    inFolder.workDir = folder_.path();
    // The script runs in the test folder. It takes the WSDL, the URL with a trailing slash and the
    // password, and prints the lines the checks below look for.
    ChildRun zeep("/usr/bin/python3", {KORV_ZEEP_CLIENT, KORV_WSDL, url_ + "/", password_}, inFolder);
    EXPECT_EQ(zeep.wait(60000), 0) << zeep.output();
    std::string out = zeep.output();
    EXPECT_TRUE(contains(out, "wrong password: qv:ErrBadPassword ['qvErrBadPassword']")) << out;
    EXPECT_TRUE(contains(out, "describe qvPhraseConnectionSettings qvPhraseConnProfileGeneralAgentTimeout 3600"))
        << out;
    EXPECT_TRUE(contains(out, "connection zc 7600 True [('qvNameTypeConnectionAgentTimeout', '7200'), "
                              "('qvNameTypeConnectionUsername', 'zu')]"))
        << out;
    EXPECT_TRUE(contains(out, "profile zp ['45']")) << out;
    EXPECT_TRUE(contains(out, "stopped")) << out;
}

TEST_F(ServiceCoreTest, UnknownBodyElementGetsTheUnknownMethodFaultAndTheConnectionEnds)
{
    // A raw client whose envelope's body element is NoSuchOp.
    servertest::Client client(port_);
    ASSERT_TRUE(client.post("NoSuchOp"));
    std::string answer;
    ASSERT_EQ(servertest::Reply::Answer, client.read(10000, &answer));
    EXPECT_TRUE(contains(answer, "<SOAP-ENV:Fault>")) << answer;
    EXPECT_TRUE(contains(answer, "NoSuchOp")) << answer;
    // After the fault the server closes the connection, so a second read sees Closed instead of
    // another answer.
    EXPECT_EQ(servertest::Reply::Closed, client.read(10000)) << "a fault ends the connection";
}

namespace {

class OneSessionServerTest : public ServiceCoreTest {
protected:
    // A table of one authorization handle, so a second session start finds it full.
    std::string extraConfiguration() const override { return "server.number_authorization_handles 1\n"; }
};

} // namespace

TEST_F(OneSessionServerTest, AFullSessionTableAnswersTheHandleTableErrorUntilASessionStops)
{
    uint64_t first = openSession();
    ASSERT_NE(first, 0u);
    RawCall second;
    EXPECT_EQ(sessionStart(password_, nullptr, second), 0u);
    // This is the same code and parameter layout as the server-exception row of
    // ExceptionErrorTest: the message is at parameter index 3.
    ASSERT_EQ(second.faultCodes(), std::vector<int>{23});
    EXPECT_TRUE(contains(second.firstError().err_params.__ptr[3].param_value, "No free Session Manager handles: "));

    RawCall stop;
    SOAP_ENV__Header h = header(first, 0);
    qv__SessionStopResponse response;
    // Stopping the only session frees its slot, so the next openSession succeeds.
    ASSERT_EQ(soap_call_qv__SessionStop(stop.prepare(&h), url_.c_str(), nullptr, response), SOAP_OK);
    EXPECT_NE(openSession(), 0u);
}
