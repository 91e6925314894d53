// The two small actions of the command line: shutting the server down and
// sending an administrative query.
#include "app/korvcli/ClientSession.h"

#include <string>

bool shutdownServer(const ConnectionSettings& settings)
{
    ClientSession session;
    if (!session.startSession(settings))
        return false;
    // From here the request counts as made: the server may drop the
    // connection while it stops, which is no failure of the action.
    qv__ShutdownResponse response;
    soap_default_qv__ShutdownResponse(session.context(), &response);
    session.beginCall();
    if (soap_call_qv__Shutdown(session.context(), settings.endpoint().c_str(), nullptr, false, response) != SOAP_OK)
        session.printFault("qv:Shutdown() failed");
    session.endCall();
    return true;
}

bool runAdminQuery(const ConnectionSettings& settings, const char* query)
{
    ClientSession session;
    if (!session.startSession(settings))
        return false;
    qv__AdminResponse response;
    soap_default_qv__AdminResponse(session.context(), &response);
    session.beginCall();
    std::string cmd = query ? query : "";
    if (soap_call_qv__Admin(session.context(), settings.endpoint().c_str(), nullptr, &cmd[0], nullptr, nullptr,
                            nullptr, nullptr, response) != SOAP_OK) {
        session.printFault("qv:Admin() failed");
        session.endCall();
        return false;
    }
    session.endCall();
    return session.stopSession(settings);
}
