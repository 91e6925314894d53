#include "app/korvessa2_0/core/crash/CrashDump.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include "app/korvessa2_0/core/crash/MemoryImage.h"
#include "app/korvessa2_0/core/crash/StackTrace.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "platform/os/BackTrace.h"

namespace {

const int kMaxFrames = 128;

// The line of the text dump that says where the memory image goes; made when
// the handlers are installed, as the handler may not allocate.
char g_memoryImageLine[512] = "Memory image: none (the crash handlers are not installed)\n";
const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

StackStart startOf(const ucontext_t* context, void* const* frames, int count)
{
    StackStart start;
#if defined(__x86_64__)
    if (context) {
        start.pc = static_cast<uint64_t>(context->uc_mcontext.gregs[REG_RIP]);
        start.sp = static_cast<uint64_t>(context->uc_mcontext.gregs[REG_RSP]);
        start.fp = static_cast<uint64_t>(context->uc_mcontext.gregs[REG_RBP]);
        return start;
    }
#else
    (void)context;
#endif
    if (count > 0)
        start.pc = reinterpret_cast<uintptr_t>(frames[0]);
    start.fp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return start;
}

// Writes all of a text with write(2).
void writeAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, strlen(text));
}

// The dump is written with write(2) and fixed buffers only, as a signal
// handler may: the crash may have come from inside the allocator or with
// the stack used up.
void writeDump(int fd, void* const* frames, int count, const StackStart& start)
{
    char head[256];
    snprintf(head, sizeof head,
             "korvessa crash dump, process %d\npc=(0x%.16" PRIx64 "), sp=(0x%.16" PRIx64 "), fp=(0x%.16" PRIx64 ")\n",
             static_cast<int>(getpid()), start.pc, start.sp, start.fp);
    writeText(fd, head);
    writeText(fd, g_memoryImageLine);
    writeText(fd, "\nStack:\n");
    writeFramesSafely(fd, frames, count);
    writeText(fd, "\nMemory map:\n");
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(maps, buffer, sizeof buffer)) > 0)
            writeAll(fd, buffer, static_cast<size_t>(n));
        close(maps);
    }
}

// "korvessa" + YYYYMMDDhhmmss + ".dmp", into a fixed buffer.
void formatDumpName(const struct tm& t, char* name, size_t size)
{
    snprintf(name, size, "korvessa%.4d%.2d%.2d%.2d%.2d%.2d.dmp", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
             t.tm_min, t.tm_sec);
}

// Fatal signals run on a stack of their own, so that a thread that used up
// its stack still gets its dump written.
const size_t kCrashStackSize = 256 * 1024;

void onFatalSignal(int signal, siginfo_t*, void* context)
{
    static volatile sig_atomic_t dumping = 0;
    if (!dumping) {
        dumping = 1;
        generate_mini_dump(static_cast<const ucontext_t*>(context));
    }
    // The default action ends the process and has the system write its
    // memory image (the core size limit was raised at installation).
    ::signal(signal, SIG_DFL);
    raise(signal);
}

void onTerminate()
{
    generate_mini_dump(nullptr);
    ::signal(SIGABRT, SIG_DFL);
    abort();
}

} // namespace

std::string crashDumpFileName(const struct tm& t)
{
    char name[64];
    formatDumpName(t, name, sizeof name);
    return name;
}

int generate_mini_dump(const ucontext_t* context)
{
    static std::mutex oneAtATime;
    std::lock_guard<std::mutex> guard(oneAtATime);
    Logger::enterCrashMode();

    void* frames[kMaxFrames];
    const int count = captureFrames(frames, kMaxFrames);
    const StackStart start = startOf(context, frames, count);

    // The dump comes first: the logging below formats and may allocate, and
    // a second fault there must not cost the dump.
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char name[64];
    formatDumpName(local, name, sizeof name);
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        writeDump(fd, frames, count, start);
        close(fd);
    }

    printStackTrace(frames, count, start, "generate_mini_dump()");
    if (fd < 0)
        Logger::log(logger, Logger::Error, 0, "Could not open minidump file %s!", name);
    return 0;
}

bool installCrashStack()
{
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return true;
    // Kept for the life of the thread (and of the process for the main thread).
    void* memory = mmap(nullptr, kCrashStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = kCrashStackSize;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, kCrashStackSize);
        return false;
    }
    return true;
}

void installCrashHandlers()
{
    // Loading the unwinder and reading the debug information may allocate;
    // do it now, not in a crashing thread.
    prepareBackTraces();
    installCrashStack();
    // A full dump: the memory image that the system writes when the process
    // ends by its signal, which the core size limit must allow.
    if (allowMemoryImage())
        snprintf(g_memoryImageLine, sizeof g_memoryImageLine, "Memory image: %s\n", currentMemoryImagePlace().c_str());
    else
        snprintf(g_memoryImageLine, sizeof g_memoryImageLine, "Memory image: none (the hard core size limit is 0)\n");
    struct sigaction action = {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        sigaction(signal, &action, nullptr);
    std::set_terminate(onTerminate);
}
