/*
 * Turns return addresses into logged, symbolized stack traces, for the calling thread or for
 * another one. printStackTrace does the logging under one lock, and printCurrentStackTrace
 * captures its own frames first. For another thread, dumpThreadStack sends it a real-time signal;
 * its handler fills the shared RemoteCapture and posts the semaphore, and the requester waits up
 * to five seconds, then prints. Requests run one at a time, as the buffer is shared.
 */
#include "app/korvessa2_0/core/crash/StackTrace.h"

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <ctime>
#include <limits.h>
#include <mutex>
#include <semaphore.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

#include "app/korvessa2_0/core/log/Logger.h"
#include "platform/os/BackTrace.h"
#include "platform/os/ProgramFile.h"

CurrentStackTraceHook currentStackTraceHook = printCurrentStackTrace;
ThreadStackTraceHook threadStackTraceHook = dumpThreadStack;

namespace {

const int kMaxFrames = 128;

std::mutex& traceLock()
{
    static std::mutex lock;
    return lock;
}

// Example: cwd /srv and program folder /opt/k give ".:/srv:/opt/k"; if getcwd fails the middle
// entry is empty, as in ".::/opt/k".
std::string searchPath()
{
    char cwd[PATH_MAX] = {0};
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = 0;
    return std::string(".:") + cwd + ":" + programDirectory();
}

} // namespace

bool printStackTrace(void* const* frames, int count, const StackStart& start, const char* title)
{
    std::lock_guard<std::mutex> guard(traceLock());
    Logger::log(logger, Logger::Info, 0, "\n");
    Logger::log(logger, Logger::Info, 0, "==== Start of stacktrace ====");
    Logger::log(logger, Logger::Info, 0, "====  symbol search path(%s) ====", searchPath().c_str());
    if (title)
        Logger::log(logger, Logger::Info, 0, "%s", title);
    Logger::log(logger, Logger::Info, 0,
                "====  pc=(0x%.16" PRIx64 "), sp=(0x%.16" PRIx64 "), fp=(0x%.16" PRIx64 ") ====", start.pc, start.sp,
                start.fp);
    for (int i = 0; i < count; ++i) {
        uintptr_t pc = reinterpret_cast<uintptr_t>(frames[i]);
        // A null address cannot be looked up; it is logged as such and the walk goes on.
        if (pc == 0) {
            Logger::log(logger, Logger::Info, 0, "\t-- pc is not good ");
            continue;
        }
        // A return address points after the call; look up the call itself.
        const FrameSymbol symbol = symbolizeFrame(i == 0 ? pc : pc - 1);
        Logger::log(logger, Logger::Info, 0, "\t%s(pc=0x%.16" PRIx64 ")() at %s(%d)",
                    symbol.function.empty() ? "-- ??? () --" : symbol.function.c_str(), static_cast<uint64_t>(pc),
                    symbol.file.empty() ? "-- unknown file name --" : symbol.file.c_str(), symbol.line);
    }
    Logger::log(logger, Logger::Info, 0, "==== End of stacktrace ====");
    Logger::log(logger, Logger::Info, 0, "\n");
    return true;
}

void printCurrentStackTrace()
{
    void* frames[kMaxFrames];
    const int count = captureFrames(frames, kMaxFrames);
    StackStart start;
    start.pc = count > 0 ? reinterpret_cast<uintptr_t>(frames[0]) : 0;
    // The stack pointer is taken as the address of this local array, which lies in the current
    // frame.
    start.sp = reinterpret_cast<uintptr_t>(&frames[0]);
    start.fp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    // Leave out this function's own frame.
    printStackTrace(frames + 1, count > 0 ? count - 1 : 0, start, nullptr);
}

namespace {

// The interrupted thread writes its frames here and posts the semaphore.
struct RemoteCapture {
    void* frames[kMaxFrames];
    volatile sig_atomic_t count = 0;
    sem_t done;
};
RemoteCapture remote;

// Runs in the target thread as a signal handler; errno is restored so the interrupted code sees no
// change.
void captureOwnStack(int)
{
    int saved = errno;
    remote.count = captureFrames(remote.frames, kMaxFrames);
    sem_post(&remote.done);
    errno = saved;
}

// SIGRTMIN need not be a compile-time constant, so the number is computed per call; sender and
// handler both use this.
int stackSignal()
{
    return SIGRTMIN + 3;
}

void installCaptureHandler()
{
    // Only called with dumpThreadStack's mutex held, so this flag needs no lock of its own.
    static bool installed = false;
    if (installed)
        return;
    sem_init(&remote.done, 0, 0);
    // The unwinder is loaded here rather than in the signal handler.
    prepareBackTraces();
    struct sigaction action = {};
    action.sa_handler = captureOwnStack;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(stackSignal(), &action, nullptr);
    installed = true;
}

} // namespace

void dumpThreadStack(const char* title, unsigned long threadId)
{
    static std::mutex oneAtATime;
    std::lock_guard<std::mutex> guard(oneAtATime);
    installCaptureHandler();
    // Drains posts from an earlier capture that finished after its wait timed out, so the wait
    // below answers this request.
    while (sem_trywait(&remote.done) == 0) { }
    // tgkill aims the signal at one thread of this process; threadId must be a kernel thread id.
    if (syscall(SYS_tgkill, getpid(), static_cast<pid_t>(threadId), stackSignal()) != 0) {
        Logger::log(logger, Logger::Info, 0, "====  OpenThread() failed (%d) ====", errno);
        return;
    }
    // The frames are printed here, after the thread has gone on: it never
    // waits on a lock that the printer needs.
    struct timespec deadline;
    // sem_timedwait takes an absolute CLOCK_REALTIME deadline, hence now plus five seconds.
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 5;
    while (sem_timedwait(&remote.done, &deadline) != 0) {
        if (errno != EINTR) {
            Logger::log(logger, Logger::Info, 0, "====  GetThreadContext() failed (%d) ====", errno);
            return;
        }
    }
    StackStart start;
    // Example: 10 captured frames give skip 2 and print 8; with 2 or fewer nothing is skipped.
    int count = remote.count;
    if (count > 0)
        start.pc = reinterpret_cast<uintptr_t>(remote.frames[0]);
    // The first two frames are the capture handler and the signal trampoline.
    int skip = count > 2 ? 2 : 0;
    printStackTrace(remote.frames + skip, count - skip, start, title);
}
