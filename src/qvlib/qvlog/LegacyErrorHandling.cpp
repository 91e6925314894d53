#include "qvlib/qvlog/LegacyErrorHandling.h"

namespace {

qvEventCallbacks eventCallbacks = {nullptr, nullptr, nullptr, 0, 0, 0, 1};
qvFatalErrorRoutine fatalErrorCallback = nullptr;

}  // namespace

qvEventCallbacks* qvGetEventCallback() { return &eventCallbacks; }

void qvSetFatalErrorCallback(qvFatalErrorRoutine routine) { fatalErrorCallback = routine; }
