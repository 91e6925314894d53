#pragma once
// One conversation of the client with the server: a SOAP context and the header
// that carries the session handles. The server hands the handles out in the
// response headers of SessionStart and MetaSessionStart; every later request
// carries them back.
//
// Each call is bracketed:
//     soap_default_qv__XResponse(session.context(), &response);
//     session.beginCall();
//     if (soap_call_qv__X(session.context(), url, nullptr, ..., response) != SOAP_OK) {
//         session.printFault("qv:X() failed");
//         ...failure path...
//     }
//     session.endCall();
// endCall frees everything of the call and closes its connection: the client
// opens one connection per call.

#include "app/korvcli/ConnectionSettings.h"
#include "soapH.h"

class ClientSession {
public:
    ClientSession();
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    struct soap* context() { return soap_; }

    // The handles as the server last sent them.
    const SOAP_ENV__Header& storedHeader() const { return stored_; }

    // Attaches the stored handles to the next request.
    void beginCall();
    // Keeps the handles of the response header (when there was one), frees the
    // call's memory, closes the connection and detaches the header.
    void endCall();
    // After a failed call: the caller's message with what went wrong in one
    // line, then what to do about it where the user can act on it; the
    // fault's fields follow only with setFaultFields(true).
    void printFault(const char* message);

    // "-debug": failed calls also print the fault field by field and the
    // runtime's own report. One setting for the process.
    static void setFaultFields(bool on) { faultFields_ = on; }

    // SessionStart with the settings' password, then MetaSessionStart.
    bool startSession(const ConnectionSettings& settings);
    // MetaSessionStop, then (only when that succeeded) SessionStop.
    bool stopSession(const ConnectionSettings& settings);

    // One bracketed call: response defaults, the stored header attached, the
    // stub, the fault printed under `failure` when it fails, the call's memory
    // freed. True when the stub succeeded.
    template <typename Response, typename Stub>
    bool call(const char* failure, Response& response, void (*defaults)(struct soap*, Response*), Stub stub)
    {
        defaults(soap_, &response);
        beginCall();
        bool ok = stub(soap_) == SOAP_OK;
        if (!ok)
            printFault(failure);
        endCall();
        return ok;
    }

private:
    static bool faultFields_;

    struct soap* soap_;
    bool answered_ = false; // a call of this session was answered by the service
    SOAP_ENV__Header stored_;
    SOAP_ENV__Header outgoing_;
};

// "-shutdown": opens a session and asks the server to stop once its running
// jobs have ended. True once the session was opened.
bool shutdownServer(const ConnectionSettings& settings);

// "-query": opens a session, sends the administrative command and closes the
// session again. True when every call succeeded.
bool runAdminQuery(const ConnectionSettings& settings, const char* query);
