#include "app/korvessa2_0/core/crash/CrashDump.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <mutex>
#include <ucontext.h>
#include <unistd.h>

#include "app/korvessa2_0/core/crash/StackTrace.h"
#include "app/korvessa2_0/core/crash/SymbolResolver.h"
#include "app/korvessa2_0/core/log/Logger.h"

namespace {

const int kMaxFrames = 128;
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

void writeDumpFile(FILE* file, void* const* frames, int count, const StackStart& start)
{
    fprintf(file, "korvessa crash dump, process %d\n", static_cast<int>(getpid()));
    fprintf(file, "pc=(0x%.16" PRIx64 "), sp=(0x%.16" PRIx64 "), fp=(0x%.16" PRIx64 ")\n\n",
            start.pc, start.sp, start.fp);
    fprintf(file, "Stack:\n");
    for (int i = 0; i < count; ++i) {
        uintptr_t pc = reinterpret_cast<uintptr_t>(frames[i]);
        SymbolInfo symbol = resolveSymbol(i == 0 ? pc : pc - 1);
        fprintf(file, "  0x%.16" PRIx64 " %s at %s(%d)\n", static_cast<uint64_t>(pc),
                symbol.function.empty() ? "-- ??? () --" : symbol.function.c_str(),
                symbol.file.empty() ? "-- unknown file name --" : symbol.file.c_str(), symbol.line);
    }
    fprintf(file, "\nMemory map:\n");
    if (FILE* maps = fopen("/proc/self/maps", "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, maps)) > 0)
            fwrite(buffer, 1, n, file);
        fclose(maps);
    }
}

void onFatalSignal(int signal, siginfo_t*, void* context)
{
    static volatile sig_atomic_t dumping = 0;
    if (!dumping) {
        dumping = 1;
        generate_mini_dump(static_cast<const ucontext_t*>(context));
    }
    // Let the default action end the process (and leave a core where enabled).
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
    snprintf(name, sizeof name, "korvessa%.4d%.2d%.2d%.2d%.2d%.2d.dmp", t.tm_year + 1900,
             t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

int generate_mini_dump(const ucontext_t* context)
{
    static std::mutex oneAtATime;
    std::lock_guard<std::mutex> guard(oneAtATime);
    Logger::enterCrashMode();

    void* frames[kMaxFrames];
    int count = backtrace(frames, kMaxFrames);
    StackStart start = startOf(context, frames, count);
    printStackTrace(frames, count, start, "generate_mini_dump()");

    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    std::string name = crashDumpFileName(local);
    FILE* file = fopen(name.c_str(), "wx");
    if (!file) {
        Logger::log(logger, Logger::Error, 0, "Could not open minidump file %s!", name.c_str());
        return 0;
    }
    writeDumpFile(file, frames, count, start);
    fclose(file);
    return 0;
}

void installCrashHandlers()
{
    // The first backtrace() may allocate; do it now, not in a crashing thread.
    void* warmUp[2];
    backtrace(warmUp, 2);
    struct sigaction action = {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        sigaction(signal, &action, nullptr);
    std::set_terminate(onTerminate);
}
