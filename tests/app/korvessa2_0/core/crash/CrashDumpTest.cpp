// Crash dumps and stack traces: a crashing child process writes its dump file
// in its current directory and its stack trace into the log.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildRun.h"
#include "FileText.h"
#include "LogCapture.h"
#include "TempDir.h"
#include "app/korvessa2_0/core/crash/CrashDump.h"
#include "app/korvessa2_0/core/crash/MemoryImage.h"
#include "app/korvessa2_0/core/crash/StackTrace.h"
#include "app/korvessa2_0/core/log/Logger.h"

namespace {

// The dump files (korvessa*.dmp) in a folder.
std::vector<std::string> dumpFiles(const std::string& folder)
{
    // Collects names that start with "korvessa" and end in ".dmp", in directory order; an
    // unopenable folder gives an empty list. The size check keeps the suffix test inside the name.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.rfind("korvessa", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".dmp")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// noinline keeps this function as its own named frame, which the tests look for in the dump and
// the log. The volatile pointer keeps the store to address zero from being dropped.
__attribute__((noinline)) void crashThroughNullPointer()
{
    volatile int* volatile target = nullptr;
    *target = 1;
}

// The exception cannot leave a noexcept function, so the runtime calls std::terminate, which
// aborts the process.
__attribute__((noinline)) void throwThroughNoexcept() noexcept
{
    throw std::runtime_error("escapes a noexcept function");
}

// The flag is read on every call, so the recursion cannot be proven endless and removed. Nothing
// shown sets it.
volatile bool g_stopRecursion = false;

// Uses up the stack: each call keeps a frame that the next one cannot reuse.
__attribute__((noinline)) int recurseWithoutEnd(int depth)
{
    // Each call writes into its own 512-byte volatile array. Adding frame[0] after the recursive
    // call keeps that call out of tail position, so every level keeps its frame until the stack
    // runs out.
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (g_stopRecursion)
        return 0;
    return recurseWithoutEnd(depth + 1) + frame[0];
}

enum class Crash { Segv, Terminate, WhileLogging, StackOverflow };

// dir is declared before folder, so it already exists when folder copies its path. The shared_ptr
// lets copies of a run share one TempDir object.
struct CrashRun {
    std::shared_ptr<TempDir> dir = std::make_shared<TempDir>("korv-crash");
    std::string folder = dir->path();
    // Holds the signal that ended the child or, if none did, the negated result of wait. For
    // example, a child that returns 4 without crashing gives -4.
    int signal = 0;
    pid_t pid = 0;
    std::string log;
    std::vector<std::string> dumps;
};

// Forks a child that logs to a file, installs the crash handlers in a fresh
// folder and crashes there.
CrashRun crashInChild(Crash kind)
{
    CrashRun run;
    const std::string logPath = run.folder + "/crash.log";
    // The lambda's return values mark how the child ended without crashing: 3 for a failed setup
    // step and 4 when the chosen crash did not happen.
    ChildRun child([&] {
        if (chdir(run.folder.c_str()) != 0)
            return 3;
        // As a service starts: no core file unless the program asks for one.
        struct rlimit noCore;
        // The current limits are read first, so only the soft limit is lowered and the hard limit
        // stays as it was.
        if (getrlimit(RLIMIT_CORE, &noCore) != 0)
            return 3;
        noCore.rlim_cur = 0;
        if (setrlimit(RLIMIT_CORE, &noCore) != 0)
            return 3;
        // The crash handlers and the WhileLogging case both use this global logger, so it is set
        // before either of them.
        logger = new Logger(logPath.c_str(), Logger::ToFile);
        installCrashHandlers();
        if (kind == Crash::Segv)
            crashThroughNullPointer();
        else if (kind == Crash::StackOverflow)
            recurseWithoutEnd(0);
        else if (kind == Crash::WhileLogging)
            // Crashes inside the logger, while it holds its entry lock.
            Logger::log(logger, Logger::Info, 0, "%s", reinterpret_cast<const char*>(8));
        else
            throwThroughNoexcept();
        return 4;
    });
    // A crash handler that hangs must fail the test, not hang it.
    const int status = child.wait(30000);
    run.signal = child.termSignal() != 0 ? child.termSignal() : -status;
    run.pid = child.pid();
    run.log = readFile(logPath);
    // The dump folder is scanned only after wait returns, when the child has finished writing.
    run.dumps = dumpFiles(run.folder);
    return run;
}

} // namespace

TEST(CrashDumpTest, FileNameIsTheLocalTimeInFixedWidthFields)
{
    struct Case {
        int year, month, day, hour, minute, second;
        const char* name;
    } cases[] = {
        {2010, 3, 4, 5, 6, 7, "korvessa20100304050607.dmp"},
        {1999, 12, 31, 23, 59, 59, "korvessa19991231235959.dmp"},
        {2026, 1, 1, 0, 0, 0, "korvessa20260101000000.dmp"},
    };
    for (const Case& c : cases) {
        // Zero-initialising leaves the fields that are not set at 0. Year and month are stored as
        // tm expects: 2010 becomes 110 and March becomes 2.
        struct tm t = {};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        EXPECT_EQ(c.name, crashDumpFileName(t));
    }
}

TEST(CrashDumpTest, SegmentationFaultWritesDumpAndLogsStackTrace)
{
    const CrashRun run = crashInChild(Crash::Segv);
    // The crash handler has to let the original signal end the process after writing the dump, so
    // a parent still sees SIGSEGV.
    EXPECT_EQ(SIGSEGV, run.signal) << "the process must still end by its signal";
    ASSERT_EQ(1u, run.dumps.size()) << run.log;
    const std::string dump = readFile(run.folder + "/" + run.dumps[0]);
    EXPECT_NE(std::string::npos, dump.find("crashThroughNullPointer")) << dump.substr(0, 3000);
    EXPECT_NE(std::string::npos, dump.find("Memory map:"));
    EXPECT_NE(std::string::npos, dump.find("[stack]")) << "the memory map of the process";

    // Every search starts at the start marker, so text logged earlier cannot match. The EXPECT_LT
    // checks require the order start marker, title, frame, end marker, and a missing title fails
    // them because npos is the largest value.
    const size_t start = run.log.find("==== Start of stacktrace ====");
    const size_t title = run.log.find("generate_mini_dump()", start);
    const size_t frame = run.log.find("crashThroughNullPointer", start);
    const size_t end = run.log.find("==== End of stacktrace ====", start);
    ASSERT_NE(std::string::npos, start) << run.log;
    EXPECT_LT(title, frame);
    EXPECT_NE(std::string::npos, frame) << run.log;
    EXPECT_LT(frame, end);
    EXPECT_NE(std::string::npos, end) << run.log;
}

// Gives the text up to the first newline, or all of it when there is none.
std::string firstLine(const std::string& path)
{
    const std::string text = readFile(path);
    return text.substr(0, text.find('\n'));
}

// The program lifts the core size limit, so the system writes the memory
// image where its core_pattern says; the text dump names that place. With a
// pattern that keeps the image beside the dump (a name without a folder, as
// on a plain Debian system), the image is there and is an ELF core file.
TEST(CrashDumpTest, ACrashLeavesAMemoryImageBesideTheTextDump)
{
    const CrashRun run = crashInChild(Crash::Segv);
    EXPECT_EQ(SIGSEGV, run.signal);
    ASSERT_EQ(1u, run.dumps.size()) << run.log;
    const std::string dump = readFile(run.folder + "/" + run.dumps[0]);
    // The expected place is computed from the live kernel settings and the test process's own comm
    // name, and the dump has to state it on its own line.
    const std::string pattern = firstLine("/proc/sys/kernel/core_pattern");
    const std::string place = memoryImagePlace(pattern, firstLine("/proc/sys/kernel/core_uses_pid") == "1", run.pid,
                                               firstLine("/proc/self/comm"));
    EXPECT_NE(std::string::npos, dump.find("\nMemory image: " + place + "\n")) << dump.substr(0, 600);

    // The test only goes on when the place ends with " in the current directory" and holds no
    // slash, so the image must be in the run's folder.
    const std::string here = " in the current directory";
    if (place.size() <= here.size() || place.substr(place.size() - here.size()) != here ||
        place.find('/') != std::string::npos)
        GTEST_SKIP() << "core_pattern '" << pattern << "' puts the memory image elsewhere: " << place;
    // Cutting the suffix leaves the file name. For example, "core.4711 in the current directory"
    // gives "core.4711".
    const std::string image = readFile(run.folder + "/" + place.substr(0, place.size() - here.size()));
    ASSERT_GE(image.size(), 64u) << "no memory image beside the dump: " << place;
    // An ELF file starts with the bytes 0x7f 'E' 'L' 'F'. Offset 16 holds the first byte of
    // e_type, and the value 4 there is ET_CORE.
    EXPECT_EQ("\177ELF", image.substr(0, 4));
    EXPECT_EQ(4, image[16]) << "e_type ET_CORE";
}

// As these cases show, %e becomes the process name and %p the pid, and %% becomes a single %.
// ".pid" is added only when usesPid is set and the pattern has no %p. A leading '|' means a
// handler program receives the image. An empty pattern counts as "core".
TEST(CrashDumpTest, MemoryImagePlaceFollowsTheKernelsPattern)
{
    const struct {
        const char* pattern;
        bool usesPid;
        const char* place;
    } cases[] = {
        {"core", false, "core in the current directory"},
        {"core", true, "core.4711 in the current directory"},
        {"", false, "core in the current directory"},
        {"core.%e.%p", true, "core.korvessa.4711 in the current directory"},
        {"%%core%t", false, "%core%t in the current directory"},
        {"/var/crash/core.%e", true, "/var/crash/core.korvessa.4711"},
        {"|/usr/lib/systemd/systemd-coredump %P %s", false,
         "handed to the system's crash handler (|/usr/lib/systemd/systemd-coredump %P %s)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.place, memoryImagePlace(c.pattern, c.usesPid, 4711, "korvessa")) << c.pattern;
}

TEST(CrashDumpTest, TerminateWritesDumpAndLogsStackTrace)
{
    const CrashRun run = crashInChild(Crash::Terminate);
    // std::terminate aborts the process, so the run is expected to end with SIGABRT.
    EXPECT_EQ(SIGABRT, run.signal);
    ASSERT_EQ(1u, run.dumps.size()) << run.log;
    const std::string dump = readFile(run.folder + "/" + run.dumps[0]);
    EXPECT_NE(std::string::npos, dump.find("throwThroughNoexcept")) << dump.substr(0, 3000);
    const size_t start = run.log.find("==== Start of stacktrace ====");
    ASSERT_NE(std::string::npos, start) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("throwThroughNoexcept", start));
    EXPECT_NE(std::string::npos, run.log.find("==== End of stacktrace ====", start));
}

TEST(CrashDumpTest, CrashInsideTheLoggerStillWritesDumpAndEnds)
{
    const CrashRun run = crashInChild(Crash::WhileLogging);
    // The crash happens while the crashing thread holds the logger's entry lock, so the handler
    // must finish without taking that lock again.
    EXPECT_EQ(SIGSEGV, run.signal) << "the handler must not wait for the lock its own thread holds";
    EXPECT_EQ(1u, run.dumps.size()) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("==== End of stacktrace ====")) << run.log;
}

TEST(CrashDumpTest, StackOverflowStillWritesDump)
{
    const CrashRun run = crashInChild(Crash::StackOverflow);
    EXPECT_EQ(SIGSEGV, run.signal);
    // The overflow leaves no free stack to run the handler on, so a dump file exists only if the
    // handler runs on a stack set aside for it.
    ASSERT_EQ(1u, run.dumps.size()) << "the handler needs a stack of its own\n" << run.log;
    const std::string dump = readFile(run.folder + "/" + run.dumps[0]);
    EXPECT_NE(std::string::npos, dump.find("recurseWithoutEnd")) << dump.substr(0, 3000);
    EXPECT_NE(std::string::npos, dump.find("Memory map:"));
}

namespace {
// The waiter publishes its kernel thread id here and spins until the test sets releaseWaiter.
std::atomic<bool> releaseWaiter{false};
std::atomic<long> waiterId{0};

__attribute__((noinline)) void waitInNamedFunction()
{
    // The raw gettid syscall gives the kernel thread id, which dumpThreadStack takes, and not the
    // pthread handle.
    waiterId = syscall(SYS_gettid);
    while (!releaseWaiter)
        usleep(1000);
}
} // namespace

TEST(StackTraceTest, AnotherThreadsStackIsPrintedWithItsTitle)
{
    LogCapture log;
    std::thread waiter(waitInNamedFunction);
    // The test waits for the id, so the dump cannot target thread 0.
    while (waiterId == 0)
        usleep(1000);
    dumpThreadStack("==== the waiting thread ====", static_cast<unsigned long>(waiterId));
    // The waiter is released only after the dump, so it is still inside waitInNamedFunction while
    // its stack is read.
    releaseWaiter = true;
    waiter.join();
    const std::string text = log.text();
    const size_t start = text.find("==== Start of stacktrace ====");
    ASSERT_NE(std::string::npos, start) << text;
    const size_t title = text.find("==== the waiting thread ====", start);
    const size_t frame = text.find("waitInNamedFunction", start);
    EXPECT_LT(title, frame);
    EXPECT_NE(std::string::npos, frame) << text;
    EXPECT_LT(frame, text.find("==== End of stacktrace ===="));
}

TEST(StackTraceTest, ThreadThatDoesNotExistGivesOnlyTheFailureLine)
{
    LogCapture log;
    // Beyond the kernel's largest thread id.
    dumpThreadStack("nobody", 4194304u + 17u);
    // When the thread cannot be reached, only the failure line is logged: no start marker and no
    // title.
    EXPECT_TRUE(log.contains("====  OpenThread() failed (")) << log.text();
    EXPECT_FALSE(log.contains("Start of stacktrace"));
    EXPECT_FALSE(log.contains("nobody"));
}
