/*
 * Starts a program with posix_spawn, with standard output and standard error sent to one file in
 * the given folder, and the child running in that folder. wait polls for the end and kills the
 * child at the time limit. The destructor kills and reaps a child that wait never saw end. The
 * free helpers read files, test whether a path exists and poll a file until some text appears in
 * it.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

ProgramRun::ProgramRun(const std::string& folder, const std::vector<std::string>& args, const std::string& argv0,
                       const std::string& program)
    : outFile_(folder + "/program-output-" + std::to_string(std::rand()) + ".txt")
{
    std::vector<std::string> words;
    words.push_back(argv0.empty() ? program : argv0);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in order: fd 1 is opened on the output file before the chdir, so the path
    // resolves from the parent's directory. Then fd 2 is made a copy of fd 1.
    posix_spawn_file_actions_addopen(&actions, 1, outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + program);
}

ProgramRun::~ProgramRun()
{
    if (!ended_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Polls with WNOHANG every 10 ms. At the deadline the child is killed and reaped and the result is
// -1. A child ended by a signal also gives -1, and any other child gives its exit status.
int ProgramRun::wait(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_)
            break;
        if (std::chrono::steady_clock::now() > end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            ended_ = true;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ProgramRun::signal(int signalNumber) { kill(pid_, signalNumber); }

std::string ProgramRun::output() const { return readFile(outFile_); }

TempFolder::TempFolder()
{
    char pattern[] = "/tmp/korv-entry-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Rereads the whole file every 20 ms, so text that appears at any place counts. The result is
// false when the deadline passes first.
bool waitForText(const std::string& path, const std::string& text, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (readFile(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
