#pragma once
// A child process for tests: a program forked and executed, or a function
// run in a forked copy of this process. Standard output and standard error go
// to files of a private temporary folder, so a test can wait for a line while
// the child runs and read everything after it ended. A child still running when
// the object ends is killed, and every child is killed when the thread that
// started it ends (so when the test program ends, even by an abort or a kill):
// start children from a thread that outlives them, such as the test's own.
//
//   ChildRun run(KORVESSA_BIN, {"-v"});
//   EXPECT_EQ(0, run.wait());
//   EXPECT_NE(std::string::npos, run.output().find("korvessa"));

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TempDir;

struct ChildOptions {
    std::string workDir; // the child's current directory; this process's when empty
    std::string argv0; // replaces the program path as argv[0]
    std::vector<std::string> setEnv; // "NAME=VALUE", added or replacing
    std::vector<std::string> unsetEnv; // names removed from the environment
    bool mergeErrors = true; // standard error into the output file too
};

class ChildRun {
public:
    ChildRun(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options = {});
    // Runs body in a forked child; its return value is the exit status.
    explicit ChildRun(const std::function<int()>& body, bool mergeErrors = false);
    ~ChildRun();
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    // Waits for the end; the child is killed once the bound has passed. The
    // exit status, or -1 when it did not exit normally.
    int wait(int timeoutMs = 30000);
    // After wait: whether it exited, and the signal that ended it (0 if none).
    bool exited() const { return exited_; }
    int termSignal() const { return termSignal_; }
    // True while the child has not ended (reaps it when it has).
    bool running();
    void signal(int signalNumber);

    // Standard output (with standard error when merged), and standard error alone.
    std::string output() const;
    std::string errors() const;
    const std::string& outputPath() const { return outPath_; }
    pid_t pid() const { return pid_; }

private:
    void prepareFiles(bool mergeErrors);
    void record(int status);

    std::unique_ptr<TempDir> files_;
    std::string outPath_;
    std::string errPath_;
    pid_t pid_ = -1;
    bool ended_ = false;
    bool exited_ = false;
    int status_ = -1;
    int termSignal_ = 0;
};

// What a finished child left.
struct ChildResult {
    int status = -1; // exit status, -1 when it did not exit normally
    int termSignal = 0;
    std::string output;
    std::string errors;
};

// Starts the program and waits for its end.
ChildResult runChild(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options = {},
                     int timeoutMs = 30000);
// Runs body in a forked child (standard error apart) and waits for its end.
ChildResult runInChild(const std::function<int()>& body, int timeoutMs = 30000);
