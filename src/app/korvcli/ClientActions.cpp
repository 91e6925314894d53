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
    const std::string url = settings.endpoint();
    qv__ShutdownResponse response;
    session.call("qv:Shutdown() failed", response, soap_default_qv__ShutdownResponse, [&](struct soap* soap) {
        return soap_call_qv__Shutdown(soap, url.c_str(), nullptr, false, response);
    });
    return true;
}

bool runAdminQuery(const ConnectionSettings& settings, const char* query)
{
    ClientSession session;
    if (!session.startSession(settings))
        return false;
    const std::string url = settings.endpoint();
    std::string cmd = query ? query : "";
    qv__AdminResponse response;
    if (!session.call("qv:Admin() failed", response, soap_default_qv__AdminResponse, [&](struct soap* soap) {
            return soap_call_qv__Admin(soap, url.c_str(), nullptr, &cmd[0], nullptr, nullptr, nullptr, nullptr,
                                       response);
        }))
        return false;
    return session.stopSession(settings);
}
