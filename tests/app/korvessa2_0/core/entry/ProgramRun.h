#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Runs the built server program as a child process with its standard output
// and error collected in files of a work folder.
class ProgramRun {
public:
    // argv0 replaces the first argument (the program path by default).
    ProgramRun(const std::string& folder, const std::vector<std::string>& args, const std::string& argv0 = "",
               const std::string& program = KORVESSA_BIN);
    ~ProgramRun();

    // Waits for the end (kills the child after the bound); the exit status,
    // or -1 when it did not end normally.
    int wait(int timeoutMs = 30000);
    void signal(int signalNumber);
    std::string output() const;
    // The file that collects standard output and error.
    const std::string& outputPath() const { return outFile_; }
    pid_t pid() const { return pid_; }

private:
    std::string outFile_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

// Temporary folder removed at the end of the test.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// Waits for text to appear in a file; false after the bound.
bool waitForText(const std::string& path, const std::string& text, int timeoutMs = 20000);
