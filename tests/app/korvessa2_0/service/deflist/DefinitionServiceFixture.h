/*
 * Runs the built server as a child process on a fresh root, using SQLite or a MariaDB database as
 * the test parameter asks, and opens one client session on it that every helper reuses. Each
 * request goes through a Call, which owns a new gSOAP context, sends the session and
 * metadata-session handles in its header and releases the reply when it is destroyed. Family holds
 * the open, next and close calls of one list kind as lambdas generated by KORV_FAMILY. families()
 * keeps these in one static table, and family() looks them up by name. SetUp must finish before
 * open, next, call or metaSessionStart are used, because they depend on url_ and session_.
 */
#pragma once
// The built server on a new root (SQLite, or MariaDB when the test command
// provides one) with a client session, and one call at a time on it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ServerProcessSupport.h"
#include "app/korvessa2_0/soap/ServiceSoapMode.h"
#include "soapH.h"
#include "support/TestDatabases.h"

namespace deftest {

// One call on a fresh context; keeps the reply until it goes.
class Call {
public:
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    // The header is a member of this object, and soap_->header points at it, so both handles go
    // out with every request made on this context. Copying is deleted because a copy would hold
    // the same context pointer and its destructor would release that context a second time.
    Call(const std::string& url, uint64_t session, uint64_t meta) : url_(url), soap_(soap_new1(kServiceSoapMode))
    {
        header_.qv__authorization_handle = session;
        header_.qv__metaSession_handle = meta;
        soap_->header = &header_;
    }
    ~Call()
    {
        // The header is detached first because it belongs to this object, not to memory the
        // context allocated. soap_destroy and soap_end then release the deserialized reply data,
        // and soap_free releases the context itself.
        soap_->header = nullptr;
        soap_destroy(soap_);
        soap_end(soap_);
        soap_free(soap_);
    }
    struct soap* soap() { return soap_; }
    const char* url() const { return url_.c_str(); }
    // After a call, the context's header is the one read from the reply, so these return the
    // handles the server sent back, or 0 when there is no header.
    uint64_t receivedMeta() const { return soap_->header ? soap_->header->qv__metaSession_handle : 0; }
    uint64_t receivedSession() const { return soap_->header ? soap_->header->qv__authorization_handle : 0; }
    // The codes of the fault's error list, empty when there is none.
    std::vector<int> faultCodes() const
    {
        // fault() is null unless the SOAP fault detail is a qv__Fault; in that case the loop
        // condition stops before the first element.
        std::vector<int> codes;
        const qv__Fault* fault = this->fault();
        for (int i = 0; fault && i < fault->errors.__size; ++i)
            codes.push_back(fault->errors.__ptr[i].err_code);
        return codes;
    }
    // Only the first error's parameters are read. A null param_value becomes an empty string, so
    // positions stay aligned with the server's list.
    std::vector<std::string> firstParams() const
    {
        std::vector<std::string> texts;
        const qv__Fault* fault = this->fault();
        if (!fault || fault->errors.__size == 0)
            return texts;
        const qv__Error& error = fault->errors.__ptr[0];
        for (int i = 0; i < error.err_params.__size; ++i)
            texts.push_back(error.err_params.__ptr[i].param_value ? error.err_params.__ptr[i].param_value : "");
        return texts;
    }

private:
    // A fault with no detail, or with a detail of another type, counts as no qv fault.
    const qv__Fault* fault() const
    {
        if (!soap_->fault || !soap_->fault->detail || soap_->fault->detail->__type != SOAP_TYPE_qv__Fault)
            return nullptr;
        return static_cast<const qv__Fault*>(soap_->fault->detail->fault);
    }
    std::string url_;
    struct soap* soap_;
    SOAP_ENV__Header header_{};
};

// The three operations of one family, with names as entries.
struct Family {
    const char* name;
    const char* listText;
    // open writes the list handle into its second argument, or 0 when the call failed. next
    // replaces the vector with the returned names, or with an empty vector on failure. Each of the
    // three returns the gSOAP status.
    std::function<int(Call&, uint64_t&)> open;
    std::function<int(Call&, uint64_t, int, std::vector<std::string>&)> next;
    std::function<int(Call&, uint64_t)> close;
};

// For arrays whose entries are structs with a name member; a null name becomes an empty string.
template <class Array> inline std::vector<std::string> namesOf(const Array& array)
{
    std::vector<std::string> names;
    for (int i = 0; i < array.__size; ++i)
        names.push_back(array.__ptr[i].name ? array.__ptr[i].name : "");
    return names;
}

// For arrays whose entries are plain strings, used by the families whose entries have no name
// member.
inline std::vector<std::string> stringsOf(const qv__ArrayOfName& array)
{
    std::vector<std::string> names;
    for (int i = 0; i < array.__size; ++i)
        names.push_back(array.__ptr[i] ? array.__ptr[i] : "");
    return names;
}

// Builds one Family from the operation stem Kind by token pasting. Kind is stringified into the
// name, and qv__<Kind>ListOpen, Next and Close are called with their response types. handleField
// names the open response's handle member, entries names the next response's array, and convert
// turns that array into strings.
#define KORV_FAMILY(Kind, text, handleField, entries, convert)                                                         \
    Family                                                                                                             \
    {                                                                                                                  \
#Kind, text,                                                                                                \
            [](Call& c, uint64_t& handle) {                                                                         \
                qv__##Kind##ListOpenResponse r;                                                                     \
                int status = soap_call_qv__##Kind##ListOpen(c.soap(), c.url(), nullptr, r);                         \
                handle = status == SOAP_OK ? r.handleField : 0;                                                     \
                return status;                                                                                      \
            },                                                                                                      \
            [](Call& c, uint64_t handle, int n, std::vector<std::string>& names) {                                  \
                qv__##Kind##ListNextResponse r;                                                                     \
                int status = soap_call_qv__##Kind##ListNext(c.soap(), c.url(), nullptr, handle, n, r);              \
                names = status == SOAP_OK ? convert(r.entries) : std::vector<std::string>{};                        \
                return status;                                                                                      \
            },                                                                                                      \
            [](Call& c, uint64_t handle) {                                                                          \
                qv__##Kind##ListCloseResponse r;                                                                    \
                return soap_call_qv__##Kind##ListClose(c.soap(), c.url(), nullptr, handle, r);                      \
            }          \
    }

// Built once on first use and returned by reference, so the references that family() hands out
// stay valid for the rest of the program.
inline const std::vector<Family>& families()
{
    static const std::vector<Family> all = {
        KORV_FAMILY(Connection, "Connection list", connection_list_handle, connections, namesOf),
        KORV_FAMILY(Group, "Group list", group_list_handle, groups, namesOf),
        KORV_FAMILY(Profile, "Profile list", profile_list_handle, profiles, namesOf),
        KORV_FAMILY(Job, "Job list", job_list_handle, jobs, namesOf),
        KORV_FAMILY(UserPreference, "UserPreference list", user_preference_list_handle, user_preferences, stringsOf),
        KORV_FAMILY(Favorite, "Favorite list", favorites_list_handle, favorites, stringsOf),
    };
    return all;
}

// Searches by exact name, for example "Connection". An unknown name throws, so a caller never gets
// a reference to nothing.
inline const Family& family(const std::string& name)
{
    for (const Family& f : families())
        if (name == f.name)
            return f;
    throw std::runtime_error("no family " + name);
}

// Param: true for a MariaDB repository.
class DefinitionServiceTest : public ServerProcessTest, public ::testing::WithParamInterface<bool> {
public:
    void SetUp() override
    {
        // With the parameter true the test needs a MariaDB server. When none is available the test
        // fails if the environment requires one and is skipped otherwise. The repository password
        // reaches the server through the environment, not the command line.
        if (GetParam()) {
            std::string why;
            if (!korvtest::mariaDbServer(mariadb_, why)) {
                if (korvtest::mariaDbRequired())
                    FAIL() << why;
                GTEST_SKIP() << why;
            }
            database_ = korvtest::uniqueName("korv_deflist");
            setenv("KORVESSA_REPOSITORY_PASSWORD", mariadb_.password.c_str(), 1);
            makeRoot({"--mariadb", mariadb_.host + ":" + mariadb_.portText(), "--user", mariadb_.user, "--database",
                      database_});
        } else {
            makeRoot();
        }
        // makeRoot reports problems as fatal gtest failures without returning a result, so they
        // are checked here before the server is started.
        ASSERT_FALSE(HasFatalFailure());
        server_ = start(true);
        ASSERT_TRUE(waitStarted(*server_)) << server_->output();
        password_ = servicePassword();
        url_ = "http://127.0.0.1:" + std::to_string(port_);
        Call start(url_, 0, 0);
        qv__SessionStartResponse response;
        // SessionStart takes the service password as a non-const char*, hence &password_[0]. The
        // new session handle arrives in the reply header, not in the response body.
        ASSERT_EQ(soap_call_qv__SessionStart(start.soap(), url_.c_str(), nullptr, &password_[0], response), SOAP_OK);
        session_ = start.receivedSession();
        ASSERT_NE(session_, 0u);
    }
    void TearDown() override
    {
        // server_ is null when SetUp skipped or stopped before starting the server. The MariaDB
        // database is dropped only when one was named.
        if (server_) {
            server_->signal(SIGTERM);
            server_->wait();
        }
        if (!database_.empty())
            korvtest::dropMariaDbDatabase(mariadb_, database_);
    }
    // Returns the metadata session handle from the reply header, or 0 when there is none. A failed
    // call is only an EXPECT failure, so callers check the result for 0.
    uint64_t metaSessionStart()
    {
        Call call(url_, session_, 0);
        qv__MetaSessionStartResponse response;
        EXPECT_EQ(soap_call_qv__MetaSessionStart(call.soap(), url_.c_str(), nullptr, response), SOAP_OK);
        return call.receivedMeta();
    }
    void metaSessionStop(uint64_t meta)
    {
        Call call(url_, session_, meta);
        qv__MetaSessionStopResponse response;
        EXPECT_EQ(soap_call_qv__MetaSessionStop(call.soap(), url_.c_str(), nullptr, response), SOAP_OK);
    }
    // open and next each use a new Call with the fixture's session and the given metadata session.
    // A failure is recorded, but the test continues with handle 0 or an empty list.
    uint64_t open(const Family& f, uint64_t meta)
    {
        Call call(url_, session_, meta);
        uint64_t handle = 0;
        EXPECT_EQ(f.open(call, handle), SOAP_OK) << f.name;
        return handle;
    }
    std::vector<std::string> next(const Family& f, uint64_t meta, uint64_t handle, int n)
    {
        Call call(url_, session_, meta);
        std::vector<std::string> names;
        EXPECT_EQ(f.next(call, handle, n, names), SOAP_OK) << f.name << " " << n;
        return names;
    }
    // Returned by value although Call cannot be copied, which relies on guaranteed copy elision.
    // Callers therefore bind the result directly, as in Call c = call(meta).
    Call call(uint64_t meta) { return Call(url_, session_, meta); }

    korvtest::MariaDbServer mariadb_;
    std::string database_;
    std::unique_ptr<ChildRun> server_;
    std::string password_;
    std::string url_;
    uint64_t session_ = 0;
};

using Names = std::vector<std::string>;

} // namespace deftest
