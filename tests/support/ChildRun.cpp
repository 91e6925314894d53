/*
 * Starts a child for a test, either by forking and executing a program or by forking and running a
 * function, with standard output and standard error sent to files in a private TempDir. Each
 * constructor calls prepareFiles before fork, so the child opens the same paths the parent later
 * reads. running polls waitpid without blocking and hands the status to record; wait repeats this
 * every 10 ms and kills and reaps the child once the bound passes. ended_ marks the pid as reaped,
 * so the destructor and signal never target it afterwards. runChild and runInChild build a
 * ChildRun, wait for it and copy its outcome into a ChildResult.
 */
#include "ChildRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "FileText.h"
#include "TempDir.h"

extern char** environ;

namespace {

// This process's environment with the options' changes.
std::vector<std::string> childEnvironment(const ChildOptions& options)
{
    // Inherited entries named in unsetEnv or in setEnv are dropped, then setEnv is appended, so
    // {"PATH=/b"} replaces an inherited PATH=/a instead of adding a second PATH; a name in both
    // lists ends up set.
    std::vector<std::string> entries;
    // An entry without '=' counts wholly as its name, since find gives npos.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    auto replaced = [&](const std::string& name) {
        for (const std::string& gone : options.unsetEnv)
            if (gone == name)
                return true;
        for (const std::string& set : options.setEnv)
            if (nameOf(set) == name)
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!replaced(nameOf(*e)))
            entries.emplace_back(*e);
    entries.insert(entries.end(), options.setEnv.begin(), options.setEnv.end());
    return entries;
}

// The pointers point into the strings, so words must stay alive and unchanged while the list is
// used; the final null ends the list, as execve requires.
std::vector<char*> pointers(std::vector<std::string>& words)
{
    std::vector<char*> list;
    for (std::string& word : words)
        list.push_back(&word[0]);
    list.push_back(nullptr);
    return list;
}

} // namespace

void ChildRun::prepareFiles(bool mergeErrors)
{
    // With mergeErrors both paths name the same file.
    files_ = std::make_unique<TempDir>("korv-child");
    outPath_ = files_->file("output.txt");
    errPath_ = mergeErrors ? outPath_ : files_->file("errors.txt");
}

namespace {

// In a child just forked: the child is killed when the thread that forked it
// ends, and so when the test program ends however it ends (an abort, a
// crash, a kill at a time-out), and leaves no process behind. A parent that
// ended before the request took effect is caught by the parent check.
void endWithParent(pid_t parent)
{
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit(127);
}

} // namespace

ChildRun::ChildRun(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options)
{
    prepareFiles(options.mergeErrors);
    std::vector<std::string> words;
    // argv0 changes only what the program sees as argv[0]; execve still runs the file at program.
    words.push_back(options.argv0.empty() ? program : options.argv0);
    words.insert(words.end(), args.begin(), args.end());
    // argv and envp are built before fork, so the child only has to use them between fork and
    // exec.
    std::vector<char*> argv = pointers(words);
    std::vector<std::string> environment = childEnvironment(options);
    std::vector<char*> envp = pointers(environment);
    const char* workDir = options.workDir.empty() ? nullptr : options.workDir.c_str();

    // Forked and executed rather than spawned, so that the child can ask to
    // end with this process before it executes the program. Between the fork
    // and the exec the child makes only async-signal-safe calls. A failed exec
    // sends its errno through a pipe that the exec closes otherwise.
    int failure[2];
    // Close-on-exec on both ends means a successful exec closes the child's write end, and the
    // parent's read then returns 0.
    if (pipe2(failure, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(errno));
    // Taken before fork so the child can compare it with its own getppid.
    const pid_t parent = getpid();
    // Flushing first keeps buffered text from being copied into the child and written a second
    // time from there.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_ = fork();
    if (pid_ == 0) {
        close(failure[0]);
        endWithParent(parent);
        int error = 0;
        // Close-on-exec: the program keeps only the copies made on 0, 1 and 2.
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err =
            options.mergeErrors ? out : open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // If any step fails its errno is kept; otherwise execve runs and returns only on failure,
        // and its errno is picked up below.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            (workDir && chdir(workDir) != 0))
            error = errno;
        else
            execve(program.c_str(), argv.data(), envp.data());
        if (error == 0)
            error = errno;
        // The result is ignored because the child exits with 127 whether or not the parent learns
        // the cause.
        ssize_t written = write(failure[1], &error, sizeof error);
        (void)written;
        _exit(127);
    }
    // The parent's own write end must be closed, or the read below would never see end of file.
    close(failure[1]);
    if (pid_ < 0) {
        close(failure[0]);
        throw std::runtime_error("cannot start " + program + ": cannot fork");
    }
    int error = 0;
    ssize_t got;
    // Blocks until the exec succeeds (got is 0) or the child sends its errno (got is sizeof
    // error); a read interrupted by a signal is retried.
    do {
        got = read(failure[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(failure[0]);
    if (got == ssize_t(sizeof error)) {
        // The failed child is reaped here so it does not linger after the throw.
        waitpid(pid_, nullptr, 0);
        ended_ = true;
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
}

// No pipe and no exec here: if the output files cannot be opened, the child exits with 127, which
// wait reports as that status.
ChildRun::ChildRun(const std::function<int()>& body, bool mergeErrors)
{
    prepareFiles(mergeErrors);
    const pid_t parent = getpid();
    std::fflush(stdout);
    std::fflush(stderr);
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
        endWithParent(parent);
        // No close-on-exec is needed, as nothing is executed; body runs with these descriptors in
        // place.
        const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = mergeErrors ? out : open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0)
            _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        // body's return value becomes the exit status; the flushes are needed because _exit skips
        // stdio's own flushing.
        const int status = body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
}

ChildRun::~ChildRun()
{
    // Only a child not yet reaped is killed and reaped, so no zombie is left behind.
    if (!ended_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ChildRun::record(int status)
{
    ended_ = true;
    exited_ = WIFEXITED(status);
    // A child ended by a signal gets status -1 with the signal in termSignal_; a normal exit
    // leaves termSignal_ at 0.
    status_ = exited_ ? WEXITSTATUS(status) : -1;
    termSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

bool ChildRun::running()
{
    if (ended_)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        record(status);
        return false;
    }
    return true;
}

int ChildRun::wait(int timeoutMs)
{
    // The deadline is fixed on entry; with the default 30000 ms and 10 ms sleeps the child is
    // checked about 3000 times before being killed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            record(status);
            // A time-out returns -1, while termSignal then reports SIGKILL.
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child reaped earlier returns the stored status, which is -1 if a signal ended it.
    return status_;
}

void ChildRun::signal(int signalNumber)
{
    // Once the child has been reaped its pid may belong to another process, so no signal is sent.
    if (!ended_)
        kill(pid_, signalNumber);
}

std::string ChildRun::output() const
{
    // The file is read at call time, so while the child runs this gives only what it has written
    // so far.
    return readFile(outPath_);
}

std::string ChildRun::errors() const
{
    return readFile(errPath_);
}

namespace {
ChildResult finish(ChildRun& run, int timeoutMs)
{
    ChildResult result;
    result.status = run.wait(timeoutMs);
    result.termSignal = run.termSignal();
    // The files are read after wait, so they hold everything the child wrote.
    result.output = run.output();
    result.errors = run.errors();
    return result;
}
} // namespace

ChildResult runChild(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options,
                     int timeoutMs)
{
    ChildRun run(program, args, options);
    return finish(run, timeoutMs);
}

ChildResult runInChild(const std::function<int()>& body, int timeoutMs)
{
    // false keeps standard error in its own file, so errors comes apart from output.
    ChildRun run(body, false);
    return finish(run, timeoutMs);
}
