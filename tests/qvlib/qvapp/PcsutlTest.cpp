/*
 * Checks the process utilities: per-group file names under the working directory, status files
 * that read as up only while the registering descriptor is held, tab-separated parameter lookup,
 * and child starts with a command line capped at 1000 bytes, an optional kept descriptor and an
 * optional wait. Tests that look at files enter a TempDir first, so relative folders such as
 * dirpcs resolve inside it. Start tests read failures from the shared CErrorContext and clear it
 * before and after, so messages do not reach other tests.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildRun.h"
#include "TempDir.h"
#include "qvlib/qvapp/pcsutl.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvstd/fileutl.h"

TEST(Pcsutl, GroupFileNames)
{
    TempDir tmp;
    tmp.enter();
    char cwd[QV_MAX_PATH];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    std::string wd = cwd;
    struct Case {
        const char *group, *type;
        int subdir;
        std::string dir, file;
    };
    // With subdir 1 the folder is "dir" plus the type; cpe, rpt and pcs upper-case the group, mem
    // keeps it as given, log, rec and dat lower-case it; err gives qvserr.log in the working
    // directory and rec uses .xml.
    const Case cases[] = {
        {"grpa", "cpe", 1, wd + "/dirchk", wd + "/dirchk/GRPA.cpe"},
        {"grpa", "cpe", 0, wd, wd + "/GRPA.cpe"},
        {"grpa", "rpt", 1, wd + "/dirrpt", wd + "/dirrpt/GRPA.rpt"},
        {"grpa", "pcs", 1, wd + "/dirpcs", wd + "/dirpcs/GRPA.pcs"},
        {"Grpa", "mem", 1, wd + "/dirtmp", wd + "/dirtmp/Grpa.mem"},
        {"grpa", "err", 1, wd, wd + "/qvserr.log"},
        {"grpa", "log", 1, wd, wd + "/grpa.log"},
        {"grpa", "rec", 1, wd + "/dirrec", wd + "/dirrec/grpa.xml"},
        {"grpa", "dat", 1, wd + "/dirdat", wd + "/dirdat/grpa.dat"},
    };
    for (const Case& c : cases) {
        char dir[QV_MAX_PATH], file[QV_MAX_PATH];
        int dirExists = -1, fileExists = -1;
        qvGetGroupFileName(c.group, c.type, c.subdir, dir, &dirExists, file, &fileExists);
        EXPECT_EQ(dir, c.dir) << c.type;
        EXPECT_EQ(file, c.file) << c.type;
        // Only the working directory exists; no dir folders were created.
        EXPECT_EQ(dirExists, c.dir == wd ? 1 : 0);
        EXPECT_EQ(fileExists, 0);
    }
    // prm falls back to the lower-cased group name.
    ASSERT_EQ(mkdir("dirprm", 0777), 0);
    tmp.write("dirprm/mygrp.prm", "x");
    char file[QV_MAX_PATH];
    int exists = 0;
    // Null folder pointers are accepted when only the file is wanted.
    qvGetGroupFileName("MYGRP", "prm", 1, nullptr, nullptr, file, &exists);
    EXPECT_EQ(std::string(file), wd + "/dirprm/mygrp.prm");
    EXPECT_EQ(exists, 1);
}

TEST(Pcsutl, StatusFileUpAndDown)
{
    TempDir tmp;
    tmp.enter();
    ASSERT_EQ(mkdir("dirpcs", 0777), 0);
    char status[8], line[200];
    // With no status file yet the result is 0 and the status DOWN.
    EXPECT_EQ(qvGetProcessStatus("server", "g1", 1, status, line), 0);
    EXPECT_STREQ(status, "DOWN");

    int fd = -1;
    char path[QV_MAX_PATH];
    // Registering keeps the status file open in fd and writes the text into it.
    EXPECT_EQ(qvRegisterProcess("server", "g1", 1, "running since now!", &fd, path), 1);
    EXPECT_GE(fd, 0);
    // The last 14 characters show the file sits in dirpcs, named after the upper-cased group with
    // the srv type.
    EXPECT_EQ(std::string(path).substr(std::string(path).size() - 14), "/dirpcs/G1.srv");
    // Filling with Z shows the read writes a terminated line rather than leaving old bytes.
    std::memset(line, 'Z', sizeof(line));
    EXPECT_EQ(qvGetProcessStatus("server", "g1", 1, status, line), 1);
    EXPECT_STREQ(status, "UP");
    EXPECT_STREQ(line, "running since now\n"); // the last character became a newline

    // Another process sees the same.
    EXPECT_EQ(0, runInChild([] {
                     char s[8];
                     return qvGetProcessStatus("server", "g1", 1, s, nullptr) == 1 && std::strcmp(s, "UP") == 0 ? 0 : 1;
                 }).status);

    // Deregistering resets fd to -1, after which the status reads DOWN again.
    EXPECT_EQ(qvDeregisterProcess(path, &fd), 0);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(qvGetProcessStatus("server", "g1", 1, status, line), 0);
    EXPECT_STREQ(status, "DOWN");

    // A status file nobody holds reads as down.
    tmp.write("dirpcs/G2.srv", "stale\n");
    EXPECT_EQ(qvGetProcessStatus("server", "g2", 1, status, nullptr), 0);
    EXPECT_STREQ(status, "DOWN");
}

TEST(Pcsutl, ParamStrMatchesWholeFields)
{
    // Tab-separated name and value pairs; a name must equal a whole field, so PORT gives 7809, not
    // the 1 of XPORT, and ORT matches nothing.
    const char* text = "XPORT\t1\tPORT\t7809\tHOST\tsrv1\t";
    char value[32];
    EXPECT_EQ(qvGetProcessParamStr(text, "PORT", value), 1);
    EXPECT_STREQ(value, "7809");
    EXPECT_EQ(qvGetProcessParamStr(text, "HOST", value), 1);
    EXPECT_STREQ(value, "srv1");
    EXPECT_EQ(qvGetProcessParamStr(text, "ORT", value), 0);
    EXPECT_EQ(qvGetProcessParamStr(text, "NONE", value), 0);
}

TEST(Pcsutl, IdsAndHostName)
{
    // The id comes back as text equal to getpid().
    EXPECT_EQ(std::string(qvGetProcessID()), std::to_string(getpid()));
    char host[256];
    EXPECT_EQ(qvGetHostName(host, sizeof(host)), 0);
    EXPECT_GT(std::strlen(host), 0u);
    // An unknown type leaves ext as it was; SERVER maps to srv just as server did above, so case
    // is ignored.
    char ext[8] = "unch";
    qvGetProcessExt("other", ext);
    EXPECT_STREQ(ext, "unch");
    qvGetProcessExt("SERVER", ext);
    EXPECT_STREQ(ext, "srv");
}

TEST(Pcsutl, StartupParams)
{
    qvProcessStartupParams p;
    EXPECT_EQ(qvInitProcessStartupParams(&p, "/bin/prog", "-a b"), 1);
    EXPECT_STREQ(p.execPath, "/bin/prog"); // no extension is added here
    EXPECT_STREQ(p.cmdLine, "/bin/prog -a b");
    // Fresh params have no kept or inherited descriptor (-1) and no wait.
    EXPECT_EQ(p.keepHandle, -1);
    EXPECT_EQ(p.inheritedHandle, -1);
    EXPECT_EQ(p.waitForChild, 0);
    // Setting the check delay returns the value set.
    EXPECT_EQ(qvSetProcessCheckDelay(&p, 7), 7);

    // A 261-character path is refused, while the next test accepts 260.
    std::string longPath(261, 'p');
    EXPECT_EQ(qvInitProcessStartupParams(&p, longPath.c_str(), ""), 0);
    EXPECT_STREQ(p.execPath, ""); // refused, never cut
    std::string longArgs(1000, 'a');
    EXPECT_EQ(qvInitProcessStartupParams(&p, "/bin/prog", longArgs.c_str()), 0);
    EXPECT_STREQ(p.cmdLine, "");
    std::string longOption(1000, 'o');
    qvInitProcessStartupParams(&p, "/bin/prog", "");
    // A 1000-character option cannot fit, so no descriptor is kept.
    EXPECT_EQ(qvSetFileDescToKeep(&p, 3, longOption.c_str()), 0);
    EXPECT_EQ(p.keepHandle, -1);
}

TEST(Pcsutl, CommandLineThatDoesNotFitIsRefusedNeverCut)
{
    // Path and arguments fit apart; together with the blank between them
    // they do not fit the 1000-byte command line.
    struct Case {
        size_t pathLength;
        size_t argsLength;
        int accepted;
    } cases[] = {
        {200, 900, 0},
        {260, 739, 0}, // 260 + 1 + 739 leaves no room for the terminator
        {260, 738, 1},
        {9, 989, 1},
    };
    for (const Case& c : cases) {
        // The leading "/" makes the path exactly pathLength characters long.
        const std::string path = "/" + std::string(c.pathLength - 1, 'p');
        const std::string args(c.argsLength, 'a');
        qvProcessStartupParams p;
        EXPECT_EQ(qvInitProcessStartupParams(&p, path.c_str(), args.c_str()), c.accepted)
            << c.pathLength << " + " << c.argsLength;
        if (c.accepted)
            EXPECT_EQ(std::string(p.cmdLine), path + " " + args);
        else
            EXPECT_STREQ(p.cmdLine, "");
    }
}

TEST(Pcsutl, KeptDescriptorOptionThatDoesNotFitIsRefusedBeforeTheStart)
{
    CErrorContext* ec = CErrorContext::GetErrorContext();
    ec->ClearMessages();
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    qvProcessStartupParams p;
    // "/bin/true " and 985 bytes of arguments fit; " --sock <fd>" does not.
    const std::string args(985, 'a');
    // "/bin/true " is 10 bytes, so with 985 bytes of arguments the line holds 995 and the option
    // with its number cannot fit.
    ASSERT_EQ(qvInitProcessStartupParams(&p, "/bin/true", args.c_str()), 1);
    ASSERT_EQ(qvSetFileDescToKeep(&p, pipefd[1], "--sock"), 1);
    qvSetWaitForChildCompletion(&p, 1);
    // The refusal comes before any child is made: -1, no child pid, and a command line left
    // without the option.
    EXPECT_EQ(qvStartProcess(&p), -1);
    EXPECT_EQ(qvGetChildPid(&p), -1);
    EXPECT_EQ(std::string(p.cmdLine).find("--sock"), std::string::npos);
    ASSERT_NE(ec->GetMessageText(-1), nullptr);
    EXPECT_NE(std::string(ec->GetMessageText(-1)).find("limit of 1000"), std::string::npos) << ec->GetMessageText(-1);
    // No copy of the descriptor is left open: the read end sees the end.
    close(pipefd[1]);
    char byte;
    EXPECT_EQ(read(pipefd[0], &byte, 1), 0);
    close(pipefd[0]);
    ec->ClearMessages();
}

TEST(Pcsutl, ChildThatEndsWithinTheCheckDelay)
{
    CErrorContext* ec = CErrorContext::GetErrorContext();
    ec->ClearMessages();
    qvProcessStartupParams p;
    qvInitProcessStartupParams(&p, "/bin/true", "");
    // /bin/true ends at once, within the check delay of 30, so the start counts as failed.
    qvSetProcessCheckDelay(&p, 30);
    EXPECT_EQ(qvStartProcess(&p), -1);
    EXPECT_EQ(qvGetChildPid(&p), -1);
    ASSERT_NE(ec->GetMessageText(-1), nullptr);
    EXPECT_NE(std::string(ec->GetMessageText(-1)).find("ended"), std::string::npos);
    ec->ClearMessages();
}

TEST(Pcsutl, ChildIsWaitedForWithArgumentsAndAKeptDescriptor)
{
    TempDir tmp;
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    qvProcessStartupParams p;
    // The arguments reach the program as a vector; no shell interprets ";".
    qvInitProcessStartupParams(&p, "/bin/sh", ("-c \"exit $#\" x a;b \"c d\""));
    qvSetFileDescToKeep(&p, pipefd[1], "--sock");
    qvSetWaitForChildCompletion(&p, 1);
    int32_t pid = qvStartProcess(&p);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(qvGetChildPid(&p), pid);
    // Here the handle equals the process id.
    EXPECT_EQ(qvGetChildHandle(&p), pid);
    // $# counts a;b, "c d", --sock and the descriptor number.
    EXPECT_EQ(qvGetChildExitCode(&p), 4);
    std::string cmd = p.cmdLine;
    EXPECT_EQ(cmd.find("/bin/sh -c"), 0u);
    // The option and the inherited descriptor number are appended to the command line.
    EXPECT_NE(cmd.find(" --sock " + std::to_string(p.inheritedHandle)), std::string::npos);
    // The parent's copy of the inherited descriptor is closed again.
    EXPECT_EQ(fcntl(p.inheritedHandle, F_GETFD), -1);
    close(pipefd[0]);
    close(pipefd[1]);
}

TEST(Pcsutl, MissingProgramIsReportedInTheErrorContext)
{
    CErrorContext* ec = CErrorContext::GetErrorContext();
    ec->ClearMessages();
    qvProcessStartupParams p;
    qvInitProcessStartupParams(&p, "/nonexistent/prog", "");
    EXPECT_EQ(qvStartProcess(&p), -1);
    EXPECT_EQ(qvGetChildPid(&p), -1);
    EXPECT_NE(ec->GetMessageText(-1), nullptr);
    ec->ClearMessages();
}

TEST(Pcsutl, RunningChildGivesItsId)
{
    qvProcessStartupParams p;
    qvInitProcessStartupParams(&p, "/bin/sleep", "5");
    // The child is still running after the check delay, so a pid comes back.
    qvSetProcessCheckDelay(&p, 5);
    int32_t pid = qvStartProcess(&p);
    ASSERT_GT(pid, 0);
    // Killed and reaped, so no child outlives the test.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}
