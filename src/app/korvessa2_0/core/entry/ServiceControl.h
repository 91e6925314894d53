#pragma once

#include <functional>
#include <string>

class KorvessaServer;
class Logger;

// Running as a service: the service name, the control handler and the status
// reports. On this platform SIGTERM and SIGINT are the stop control, and each
// status report is written to the server log (to standard output while there
// is no logger). A console server takes the same stop control: its stop is
// logged as one line, and it sends no status reports.

// Service control codes.
enum ServiceControlCode : unsigned long {
    SERVICE_CONTROL_STOP = 1,
    SERVICE_CONTROL_PAUSE = 2,
    SERVICE_CONTROL_CONTINUE = 3,
    SERVICE_CONTROL_INTERROGATE = 4
};

// The service name (at most 200 characters); empty when not a service.
void setServiceName(const std::string& name);
const char* serviceName();
bool isRunningAsService();

// Starts taking stop signals as the stop control. False when that failed;
// the starting report then says so instead of reporting.
bool registerServiceControlHandler();

void serviceControlHandler(unsigned long control);

void reportServiceStarting();
void reportServiceRunning();
void reportServiceStopped();

// The log the status reports go to (standard output while none is set) and
// the server the stop control shuts down. Start-up sets them once they exist
// and the clean-up clears them before it deletes them; each waits for a stop
// control being handled. setServiceServer tells whether a stop control came
// before, so that the caller stops the server itself.
void setServiceLogger(Logger* serviceLogger);
bool setServiceServer(KorvessaServer* server);
// Blocks until the stop control has been handled.
void waitForServiceStop();
// Waits at most that long; true when the stop control has been handled.
bool waitForServiceStopFor(int milliseconds);
// True once the stop control has been handled.
bool serviceStopRequested();
// Runs the action unless the stop control has been handled, and says whether
// it ran. A stop control waits for the action, so nothing it logs can follow
// the stop's own lines.
bool unlessServiceStopRequested(const std::function<void()>& action);

// The current state of the status record (the SERVICE_* state numbers).
unsigned long serviceState();
