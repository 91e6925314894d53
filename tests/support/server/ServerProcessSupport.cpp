/*
 * Implements the fixture. makeRoot runs new-root for root() on port_ and must come before start.
 * start launches either the built program or the root's copy with the root's path. waitStarted
 * polls the child's output for the start banner.
 */
#include "ServerProcessSupport.h"

#include <chrono>
#include <thread>

void ServerProcessTest::makeRoot(const std::vector<std::string>& extraOptions)
{
    // ASSERT_* in a void method ends only this method on failure, so the calling test goes on
    // after the failure is recorded.
    ASSERT_GT(port_, 0);
    const std::string failure = servertest::makeRoot(root(), port_, extraOptions);
    ASSERT_EQ("", failure);
}

std::unique_ptr<ChildRun> ServerProcessTest::start(bool asService, const std::vector<std::string>& more)
{
    std::vector<std::string> args;
    if (asService)
        args = {"-name", "t", "-root", root(), "-start_service"};
    else
        args = {"-root", root()};
    args.insert(args.end(), more.begin(), more.end());
    // A service runs the root's copy of the program, as its unit does: it
    // writes its start-up log into its program's folder, inside the root.
    ChildOptions options;
    // The child works in the fixture's temporary folder, so files it writes relative to its
    // working directory are removed with the fixture.
    options.workDir = folder_.path();
    return std::make_unique<ChildRun>(asService ? root() + "/server/bin/korvessa" : std::string(KORVESSA_BIN), args,
                                      options);
}

bool ServerProcessTest::waitStarted(ChildRun& run, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        // The output is checked before the running state, so a server that printed the banner and
        // then ended still counts as started.
        if (contains(run.output(), "**** SERVER STARTED ****"))
            return true;
        if (!run.running())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string ServerProcessTest::readRootFile(const std::string& relative) const
{
    return readFile(root() + "/" + relative);
}

std::string ServerProcessTest::servicePassword() const
{
    std::string password = readRootFile("shared/conf/password.txt");
    // Only one trailing line feed is dropped, so "pw\n\n" becomes "pw\n".
    if (!password.empty() && password.back() == '\n')
        password.pop_back();
    return password;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
