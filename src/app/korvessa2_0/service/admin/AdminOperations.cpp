// Shutdown and Admin: administration of the running server. Listings go to the
// log, never into a response.
#include <cstring>
#include <string>

#include "app/korvessa2_0/agent/meta/MetaSessionFactory.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/server/KorvessaServer.h"
#include "app/korvessa2_0/service/admin/ListThreadsOfJob.h"
#include "app/korvessa2_0/service/frame/OperationFrame.h"
#include "app/korvessa2_0/service/session/SessionMgr.h"
#include "platform/kit/RWRunnableSelf.h"
#include "platform/kit/RWThreadId.h"
#include "soapH.h"

namespace {

// The same text fills every text and pointer parameter of the test fault.
const char kTestData[] = "test data test data test data test data";

void addTestFault(SoapError& errors)
{
    // Adds code 29 with fixed values: each integer value given twice, the test text for every text
    // parameter, a pointer, two doubles and two sizes.
    errors.add(29, static_cast<uint64_t>(0x007A998877665544ULL), static_cast<uint64_t>(0x007A998877665544ULL),
               static_cast<int32_t>(0x123456), static_cast<uint32_t>(0x123456), 0x7123, 0x7123, 0x75, 0x75, kTestData,
               10, kTestData, 10, kTestData, 10, 10, kTestData, kTestData, static_cast<const void*>(kTestData), 123.456,
               123.456, static_cast<ptrdiff_t>(10), static_cast<size_t>(100));
}

bool startsWith(const char* text, const char* prefix)
{
    // Compares only strlen(prefix) bytes, so "dump stacksX" also matches; the caller checks the
    // byte after the prefix itself.
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Runs the command; false only for the test fault.
bool runAdminCommand(const char* cmd, SoapError& errors)
{
    // Commands must match exactly; an unknown command does nothing and still answers success.
    if (strcmp(cmd, "show processes") == 0) {
        // Each listing goes only to the log, and a missing singleton makes the command do nothing.
        if (KorvessaServer* server = KorvessaServer::getInstance())
            server->dumpActivities();
    } else if (strcmp(cmd, "show sessions") == 0) {
        if (SessionMgr* sessions = SessionMgr::getInstance())
            sessions->dump();
    } else if (strcmp(cmd, "show meta sessions") == 0) {
        if (MetaSessionFactory* factory = MetaSessionFactory::getInstance())
            factory->dump();
    } else if (strcmp(cmd, "test soap faults") == 0) {
        addTestFault(errors);
        return false;
    } else if (startsWith(cmd, "dump stacks") &&
               (cmd[11] == '(' || (cmd[11] && isspace(static_cast<unsigned char>(cmd[11]))))) {
        listThreadsOfJob(cmd + 11);
    } else if (startsWith(cmd, "reset config ")) {
        // The text after the 13 bytes of "reset config " goes to setValue as it stands.
        if (ServerConfig* config = ServerConfig::getInstance())
            config->setValue(cmd + 13);
    }
    return true;
}

} // namespace

// Logs the reason and asks the server to shut down; noWait decides whether running jobs are
// cancelled or awaited.
int qv__Shutdown(struct soap* soap, bool noWait, struct qv__ShutdownResponse& response)
{
    return runServiceOperation(soap, "qv:Shutdown", kCheckAuthorization, [&](ServiceContext& context, SoapError&) {
        soap_default_qv__ShutdownResponse(soap, &response);
        context.releaseSession();
        // The log says why the server went away, as it does for a stop signal.
        Logger::log(logger, Logger::Info, 0, "Shutdown requested by a client: the server shuts down %s",
                    noWait ? "after cancelling the running jobs" : "once the running jobs have ended");
        // Without a server instance only the log line remains, and the call still succeeds.
        if (KorvessaServer* server = KorvessaServer::getInstance())
            server->shutdown(noWait);
        return true;
    });
}

// Records the command as the calling thread's activity, then runs it.
int qv__Admin(struct soap* soap, char* cmd, char* arg1, char* arg2, char* arg3, char* arg4,
              struct qv__AdminResponse& response)
{
    return runServiceOperation(soap, "qv:Admin", kCheckAuthorization, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__AdminResponse(soap, &response);
        if (KorvessaServer* server = KorvessaServer::getInstance()) {
            char text[200];
            auto or_empty = [](const char* s) { return s ? s : ""; };
            // snprintf cuts the text at 199 bytes, so long arguments only shorten the activity;
            // null arguments print as empty.
            snprintf(text, sizeof text, "%s %s %s %s %s %s", "qv:Admin", or_empty(cmd), or_empty(arg1), or_empty(arg2),
                     or_empty(arg3), or_empty(arg4));
            // The activity is recorded before cmd is checked, so a call without a command still
            // shows up.
            server->setActivity(rwThreadId().hash(), text);
        }
        // A missing command answers code 15 naming "cmd".
        if (!cmd) {
            errors.add(15, "cmd");
            return false;
        }
        return runAdminCommand(cmd, errors);
    });
}
