/*
 * Blocks SIGTERM and SIGINT in the caller, then starts a thread that waits for them with sigwait
 * and passes each one to the handler.
 */
#include "platform/os/StopSignalWatcher.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>

#include "platform/kit/RWThreadFunction.h"
#include "platform/kit/RWxmsg.h"

namespace {

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

bool StopSignalWatcher::start(std::function<void(int signal)> handler)
{
    const sigset_t set = stopSignals();
    // pthread_sigmask returns its error number instead of setting errno, so it is copied into
    // errno for the caller.
    const int rc = pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (rc != 0) {
        errno = rc;
        return false;
    }
    try {
        // The handler is copied into the thread, which loops for the life of the process.
        RWThreadFunction watcher = RWThreadFunction::make([handler] {
            const sigset_t signals = stopSignals();
            for (;;) {
                int signal = 0;
                if (sigwait(&signals, &signal) == 0)
                    handler(signal);
            }
        });
        watcher.start();
    } catch (const RWxmsg&) {
        // errno may still be zero after the exception, so EAGAIN is set to mark the failure.
        if (errno == 0)
            errno = EAGAIN;
        return false;
    }
    return true;
}
