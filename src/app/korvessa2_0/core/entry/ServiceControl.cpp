/*
 * Holds the stop control and the service status record. A stop signal caught by StopSignalWatcher
 * enters serviceControlHandler as a stop control. Under statusLock it writes the stop-pending
 * record (or a console line), sets stopHandled, wakes the waiters and shuts down the registered
 * server. Start-up and clean-up set the logger and server under the same lock, and they wait on or
 * check stopHandled through the wait and query functions. Status reports go to the log, or to
 * standard output while no logger is set.
 */
#include "app/korvessa2_0/core/entry/ServiceControl.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/server/KorvessaServer.h"
#include "platform/kit/RWCondition.h"
#include "platform/kit/RWMutexLock.h"
#include "platform/os/StopSignalWatcher.h"

namespace {

enum ServiceState : unsigned long {
    SERVICE_STOPPED = 1,
    SERVICE_START_PENDING = 2,
    SERVICE_STOP_PENDING = 3,
    SERVICE_RUNNING = 4,
    SERVICE_CONTINUE_PENDING = 5,
    SERVICE_PAUSE_PENDING = 6,
    SERVICE_PAUSED = 7
};

const unsigned long SERVICE_WIN32 = 0x30;
const unsigned long SERVICE_ACCEPT_STOP = 0x1;
const unsigned long SERVICE_ACCEPT_PAUSE_CONTINUE = 0x2;

struct ServiceStatus {
    unsigned long serviceType = SERVICE_WIN32;
    unsigned long currentState = SERVICE_STOPPED;
    unsigned long controlsAccepted = 0;
    unsigned long win32ExitCode = 0;
    unsigned long serviceSpecificExitCode = 0;
    unsigned long checkPoint = 0;
    unsigned long waitHint = 0;
};

std::string theServiceName;
ServiceStatus status;
bool haveStatusHandle = false;
int registerError = 0;
// stopHandled changes only from false to true, in requestServerStop, and nothing here sets it
// back.
bool stopHandled = false;
// What the stop control reaches; both change only under statusLock, so a
// stop never uses a logger or server that start-up or clean-up is changing.
Logger* statusLogger = nullptr;
KorvessaServer* statusServer = nullptr;
RWMutexLock statusLock;
// Tied to statusLock. requestServerStop signals it so that waitForServiceStop and
// waitForServiceStopFor wake up.
RWCondition stopCondition(statusLock);

const char* stateName(unsigned long state)
{
    switch (state) {
    case SERVICE_STOPPED:
        return "stopped";
    case SERVICE_START_PENDING:
        return "start pending";
    case SERVICE_STOP_PENDING:
        return "stop pending";
    case SERVICE_RUNNING:
        return "running";
    case SERVICE_CONTINUE_PENDING:
        return "continue pending";
    case SERVICE_PAUSE_PENDING:
        return "pause pending";
    case SERVICE_PAUSED:
        return "paused";
    default:
        return "unknown";
    }
}

// The stand-in of telling the service control manager: the record goes to
// the log. Called with statusLock held.
void setServiceStatus()
{
    const char* format =
        "Service '%s' status: %s (controls accepted %lu, exit code %lu, check point %lu, wait hint %lu)";
    if (statusLogger) {
        Logger::log(statusLogger, Logger::Info, 0, format, theServiceName.c_str(), stateName(status.currentState),
                    status.controlsAccepted, status.win32ExitCode, status.checkPoint, status.waitHint);
    } else {
        // Laid out like a log entry: a line break first, none after.
        std::printf("\n");
        std::printf(format, theServiceName.c_str(), stateName(status.currentState), status.controlsAccepted,
                    status.win32ExitCode, status.checkPoint, status.waitHint);
        std::fflush(stdout);
    }
}

// A console server has no status record; its stop is logged instead.
// Called with statusLock held.
void logConsoleStop()
{
    const char* text = "Stop signal received: the server shuts down";
    if (statusLogger) {
        Logger::log(statusLogger, Logger::Info, 0, "%s", text);
    } else {
        std::printf("\n%s", text);
        std::fflush(stdout);
    }
}

// Each report resets the exit codes and the check point to 0; only the state, the accepted
// controls and the wait hint vary.
void setStatus(unsigned long state, unsigned long controls, unsigned long waitHint)
{
    status.serviceType = SERVICE_WIN32;
    status.currentState = state;
    status.controlsAccepted = controls;
    status.win32ExitCode = 0;
    status.serviceSpecificExitCode = 0;
    status.checkPoint = 0;
    status.waitHint = waitHint;
}

// Asks the running server to stop without waiting for its jobs. A stop that
// comes before the server object exists is picked up by the start-up.
void requestServerStop()
{
    // A repeated stop control returns here, so the server is asked to shut down at most once. The
    // waiters are woken before the server is told.
    if (stopHandled)
        return;
    stopHandled = true;
    stopCondition.signalAll();
    if (statusServer)
        statusServer->shutdown(true);
}

} // namespace

void setServiceName(const std::string& name)
{
    // Longer names are cut to 200 characters; for example, a 250-character name keeps its first
    // 200.
    theServiceName = name.substr(0, 200);
}

const char* serviceName()
{
    return theServiceName.c_str();
}

bool isRunningAsService()
{
    return !theServiceName.empty();
}

bool registerServiceControlHandler()
{
    // errno is cleared first, so registerError holds only what start() left, or 0 on success.
    errno = 0;
    // Every caught stop signal becomes a stop control; the signal number is ignored.
    haveStatusHandle = StopSignalWatcher::start([](int) { serviceControlHandler(SERVICE_CONTROL_STOP); });
    registerError = haveStatusHandle ? 0 : errno;
    return haveStatusHandle;
}

void serviceControlHandler(unsigned long control)
{
    RWMutexLock::LockGuard guard(statusLock);
    switch (control) {
    case SERVICE_CONTROL_STOP:
        // The state goes to stop pending and is reported, the stop is requested, and then the
        // state is set to stopped. For a service, the report after the switch therefore shows
        // stopped.
        status.currentState = SERVICE_STOP_PENDING;
        status.win32ExitCode = 0;
        status.checkPoint = 0;
        status.waitHint = 0;
        if (theServiceName.empty())
            logConsoleStop();
        else
            setServiceStatus();
        requestServerStop();
        status.currentState = SERVICE_STOPPED;
        break;
    case SERVICE_CONTROL_PAUSE:
        status.currentState = SERVICE_PAUSED;
        break;
    case SERVICE_CONTROL_CONTINUE:
        status.currentState = SERVICE_RUNNING;
        break;
    case SERVICE_CONTROL_INTERROGATE:
        break;
    default:
        std::printf(" [%s] Unrecognized opcode %ld\n", theServiceName.c_str(), static_cast<long>(control));
        std::fflush(stdout);
        break;
    }
    if (!theServiceName.empty())
        setServiceStatus();
}

void reportServiceStarting()
{
    RWMutexLock::LockGuard guard(statusLock);
    // Without a working signal watcher, a line with the saved error number is printed instead of
    // the start-pending record, and the state is left as it was.
    if (!haveStatusHandle) {
        std::printf(" [%s] RegisterServiceCtrlDispatcher (%d)\n", theServiceName.c_str(), registerError);
        std::fflush(stdout);
        return;
    }
    setStatus(SERVICE_START_PENDING, 0, 10000);
    setServiceStatus();
}

void reportServiceRunning()
{
    RWMutexLock::LockGuard guard(statusLock);
    setStatus(SERVICE_RUNNING, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE, 0);
    setServiceStatus();
}

void reportServiceStopped()
{
    RWMutexLock::LockGuard guard(statusLock);
    setStatus(SERVICE_STOPPED, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE, 0);
    setServiceStatus();
}

void setServiceLogger(Logger* serviceLogger)
{
    RWMutexLock::LockGuard guard(statusLock);
    statusLogger = serviceLogger;
}

bool setServiceServer(KorvessaServer* server)
{
    RWMutexLock::LockGuard guard(statusLock);
    statusServer = server;
    return stopHandled;
}

void waitForServiceStop()
{
    RWMutexLock::LockGuard guard(statusLock);
    while (!stopHandled)
        stopCondition.wait();
}

bool waitForServiceStopFor(int milliseconds)
{
    // The deadline is fixed once, so a wake that comes early waits only for the time left. For
    // example, 500 ms with a wake at 200 ms waits about 300 ms more. Zero or less returns at once
    // with the current stop state.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    RWMutexLock::LockGuard guard(statusLock);
    while (!stopHandled) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        stopCondition.wait(static_cast<unsigned long>(left.count()));
    }
    return stopHandled;
}

bool serviceStopRequested()
{
    RWMutexLock::LockGuard guard(statusLock);
    return stopHandled;
}

bool unlessServiceStopRequested(const std::function<void()>& action)
{
    RWMutexLock::LockGuard guard(statusLock);
    if (stopHandled)
        return false;
    action();
    return true;
}

unsigned long serviceState()
{
    RWMutexLock::LockGuard guard(statusLock);
    return status.currentState;
}
