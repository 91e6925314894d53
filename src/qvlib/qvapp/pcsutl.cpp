// Process utilities (component qvapp.util.pcs).
#include "qvlib/qvapp/pcsutl.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <linux/close_range.h>
#include <utility>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/fileutl.h"
#include "qvlib/qvstd/strutl.h"
#include "qvlib/qvstd/tdebug.h"
#include "qvlib/qvstd/timeutl.h"

static const char kComponent[] = "qvapp.util.pcs";
static const char kVersion[] = "pcsutl.cpp 1.0";

static CMessage* qvRaiseMessage1084(CSourceContext* source, const char* call, int mode);
static CMessage* qvRaiseMessage1093(CSourceContext* source, const char* path, int mode);
static CMessage* qvRaiseMessage1136(CSourceContext* source, int mode);

// Raises a message in keep mode and adds it to the calling thread's error context.
static void keepMessage(CMessage* message)
{
    // A null message, when the raise produced none, is skipped so nothing null reaches the error
    // context.
    if (message != nullptr)
        CErrorContext::GetErrorContext()->AddMessage(message);
}

// Use this only as a statement of its own: it expands to an if without braces, so an else written
// after it would attach to that if.
#define TRACE_ENTRY(name)                                                                                              \
    if (TDEBUG_on(0x1000))                                                                                             \
    TDEBUG_traceString(__FILE__, __LINE__, name)

// ---------------------------------------------------------------------------
// Group files

static std::string upperCopy(const char* text)
{
    std::string s(text);
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Only the first two letters of cp, rp and pc types (three for mem) are compared, without regard
// to case, and those three upper-case the group: group "abc" with type "cp1" gives "ABC.cp1". The
// err type always names "qvserr.log" whatever the group, rec gives "<group>.xml", and any other
// type keeps the group as given.
static std::string groupFileName(const std::string& group, const char* type)
{
    if (qvStrNCaseCmp(type, "cp", 2) == 0 || qvStrNCaseCmp(type, "rp", 2) == 0 || qvStrNCaseCmp(type, "pc", 2) == 0)
        return upperCopy(group.c_str()) + "." + type;
    if (qvStrNCaseCmp(type, "mem", 3) == 0)
        return group + "." + type;
    if (std::strcmp(type, "err") == 0)
        return "qvserr.log";
    if (std::strcmp(type, "log") == 0)
        return group + ".log";
    if (std::strcmp(type, "rec") == 0)
        return group + ".xml";
    return group + "." + type;
}

// Example: "rp2" gives "rpt" and so the subdirectory "dirrpt"; an unlisted type such as "prm" is
// used as it stands, giving "dirprm".
static std::string subdirectoryName(const char* type)
{
    if (qvStrNCaseCmp(type, "cp", 2) == 0)
        return "chk";
    if (qvStrNCaseCmp(type, "rp", 2) == 0)
        return "rpt";
    if (qvStrNCaseCmp(type, "pc", 2) == 0)
        return "pcs";
    if (qvStrNCaseCmp(type, "mem", 3) == 0)
        return "tmp";
    return type;
}

void qvGetGroupFileName(const char* group, const char* fileType, int subdirectory, char* directory,
                        int* directoryExists, char* filePath, int* fileExists)
{
    TRACE_ENTRY("qvGetGroupFileName");
    char cwd[QV_MAX_PATH] = "";
    char sep = '/';
    // sep starts as '/', and the paths below use whatever sep holds after this call; when the
    // working directory cannot be read, dir is empty and the path starts at the separator.
    if (qvGetCwd(cwd, sizeof(cwd), &sep) == nullptr)
        cwd[0] = '\0';
    const char* type = fileType != nullptr ? fileType : "";
    std::string dir = cwd;
    // err and log files never go into a subdirectory, even when subdirectory is set.
    bool own = std::strcmp(type, "err") != 0 && std::strcmp(type, "log") != 0;
    if (subdirectory && own)
        dir += std::string(1, sep) + "dir" + subdirectoryName(type);
    std::string g = group != nullptr ? group : "";
    std::string path = dir + sep + groupFileName(g, type);
    // Example: working directory "/w", group "Grp", type "prm", subdirectory set:
    // "/w/dirprm/Grp.prm" is tried first and, when it is not a file, "/w/dirprm/grp.prm" is used.
    // fileExists then reports on that second path.
    if (std::strcmp(type, "prm") == 0 && !qvIsFile(path.c_str())) {
        std::string lower = g;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        path = dir + sep + groupFileName(lower, type);
    }
    if (directory != nullptr)
        qvStrnCopy(directory, dir.c_str(), QV_MAX_PATH - 1);
    if (directoryExists != nullptr)
        *directoryExists = qvIsDirectory(dir.c_str());
    if (filePath != nullptr)
        qvStrnCopy(filePath, path.c_str(), QV_MAX_PATH - 1);
    if (fileExists != nullptr)
        *fileExists = qvIsFile(path.c_str());
}

// The process types of the family's programs, by their first three letters.
void qvGetProcessExt(const char* processType, char* extension)
{
    TRACE_ENTRY("qvGetProcessExt");
    static const struct {
        const char* type;
        const char* ext;
    } table[] = {{"agent", "agt"}, {"collector", "col"}, {"monitor", "mon"}, {"server", "srv"}};
    // Only the first three letters are compared, without regard to case, so "MON" and "monitorX"
    // both give "mon". An unmatched type leaves extension as it was, which is why statusPath
    // presets "pcs"; extension needs room for four bytes.
    if (processType == nullptr || extension == nullptr)
        return;
    for (const auto& e : table)
        if (qvStrNCaseCmp(processType, e.type, 3) == 0) {
            std::strcpy(extension, e.ext);
            return;
        }
}

const char* qvGetProcessID()
{
    TRACE_ENTRY("qvGetProcessID");
    // Every caller gets the same static buffer, and each call rewrites it.
    static char text[24];
    std::snprintf(text, sizeof(text), "%ld", static_cast<long>(getpid()));
    return text;
}

// ---------------------------------------------------------------------------
// Status files

int processCreateStatus(const char* path, int* descriptor)
{
    TRACE_ENTRY("processCreateStatus");
    // Any earlier file is removed first, so the process always starts from a fresh, empty status
    // file readable and writable by the owner only.
    std::remove(path);
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        // Others may read the file but not open it for writing while we hold it.
        struct flock lk;
        std::memset(&lk, 0, sizeof(lk));
        lk.l_type = F_WRLCK;
        lk.l_whence = SEEK_SET;
        // The zeroed l_start and l_len cover the whole file, including any later growth. The lock
        // belongs to this open file description and ends when it is closed. It does not wait, so a
        // second holder makes the call fail here.
        if (fcntl(fd, F_OFD_SETLK, &lk) != 0) {
            close(fd);
            fd = -1;
        }
    }
    *descriptor = fd;
    if (fd < 0) {
        qvRaisePcsMessage1091(QV_SOURCE_CONTEXT(kComponent, kVersion, "processCreateStatus"), path, QV_MSG_POST);
        return 0;
    }
    return 1;
}

int processUpdateStatus(const char* path, int descriptor, const char* line)
{
    TRACE_ENTRY("processUpdateStatus");
    std::string text = line != nullptr ? line : "";
    if (!text.empty() && text.back() != '\n')
        text.back() = '\n';
    // The terminating NUL is written too, because the file is never truncated. Example: a 10-byte
    // earlier line followed by "ok\n" leaves old bytes 4 to 9 behind the NUL, where a reader of
    // the text stops.
    size_t n = text.size() + 1; // with its terminating NUL
    bool ok = lseek(descriptor, 0, SEEK_SET) == 0 && write(descriptor, text.c_str(), n) == static_cast<ssize_t>(n);
    if (!ok) {
        // A failed write closes the descriptor, but the caller's copy of its number is unchanged
        // and must not be used again.
        qvClose(descriptor);
        qvRaisePcsMessage1096(QV_SOURCE_CONTEXT(kComponent, kVersion, "processUpdateStatus"), path, QV_MSG_POST);
        return 0;
    }
    return 1;
}

int processCloseFile(int descriptor)
{
    TRACE_ENTRY("processCloseFile");
    return qvClose(descriptor);
}

int processOpenFileShared(const char* path, int* descriptor)
{
    TRACE_ENTRY("processOpenFileShared");
    *descriptor = qvOpenShared(path);
    return *descriptor >= 0 ? 1 : 0;
}

// The path is built from getcwd with '/' and the group in upper case. Example: "monitor", group
// "grp", subdirectory set gives "<cwd>/dirpcs/GRP.mon"; a null group gives "<cwd>/dirpcs/.mon".
// path holds QV_MAX_PATH bytes.
static void statusPath(const char* processType, const char* group, int subdirectory, char* path)
{
    char ext[8] = "pcs";
    qvGetProcessExt(processType, ext);
    // The status file lives in dirpcs whatever its extension.
    char cwd[QV_MAX_PATH] = "";
    if (getcwd(cwd, sizeof(cwd)) == nullptr)
        cwd[0] = '\0';
    std::string dir = cwd;
    if (subdirectory)
        dir += "/dirpcs";
    std::string g = group != nullptr ? upperCopy(group) : "";
    qvStrnCopy(path, (dir + "/" + g + "." + ext).c_str(), QV_MAX_PATH - 1);
}

int qvRegisterProcess(const char* processType, const char* group, int subdirectory, const char* statusLine,
                      int* descriptor, char* path)
{
    TRACE_ENTRY("qvRegisterProcess");
    statusPath(processType, group, subdirectory, path);
    if (!processCreateStatus(path, descriptor))
        return 0;
    // When the write fails, the file stays but its descriptor is already closed.
    return processUpdateStatus(path, *descriptor, statusLine);
}

int qvDeregisterProcess(const char* path, int* descriptor)
{
    TRACE_ENTRY("qvDeregisterProcess");
    *descriptor = qvClose(*descriptor);
    // The result of remove is returned as is: 0 when the file went away, otherwise nonzero, and
    // message 1093 is posted.
    int rc = std::remove(path);
    if (rc != 0)
        qvRaiseMessage1093(QV_SOURCE_CONTEXT(kComponent, kVersion, "qvDeregisterProcess"), path, QV_MSG_POST);
    return rc;
}

// statusText needs at least five bytes and lineBuffer at least 200. A missing file, or one that
// qvOpenShared can open, means DOWN and 0. Otherwise the status is UP. The result is 1 only when
// lineBuffer is null or at least one byte was read, so a read failure returns 0 while the status
// stays UP.
int qvGetProcessStatus(const char* processType, const char* group, int subdirectory, char* statusText, char* lineBuffer)
{
    TRACE_ENTRY("qvGetProcessStatus");
    std::strcpy(statusText, "DOWN");
    char path[QV_MAX_PATH];
    statusPath(processType, group, subdirectory, path);
    if (!qvIsFile(path))
        return 0;
    int fd = -1;
    if (processOpenFileShared(path, &fd)) {
        qvClose(fd);
        return 0;
    }
    std::strcpy(statusText, "UP");
    fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int result = 1;
    if (lineBuffer != nullptr) {
        // At most 199 bytes are read, leaving room for the terminator at lineBuffer[n]. Any NUL
        // written by processUpdateStatus ends the text earlier.
        ssize_t n = pread(fd, lineBuffer, 199, 0);
        if (n > 0)
            lineBuffer[n] = '\0';
        else
            result = 0;
    }
    close(fd);
    return result;
}

int qvGetProcessParamStr(const char* text, const char* name, char* value)
{
    TRACE_ENTRY("qvGetProcessParamStr");
    size_t nl = std::strlen(name);
    // The text is read as fields separated by tabs. A field equal to name that has a tab after it
    // yields the next field. Example: "a\t1\tb\t2" with name "b" gives "2". Every field is tested
    // as a name, values included, so "1" gives "b". A last field without a tab is never taken as a
    // name, and value is left untouched when 0 is returned.
    for (const char* p = text; *p;) {
        const char* tab = std::strchr(p, '\t');
        size_t fieldLen = tab != nullptr ? static_cast<size_t>(tab - p) : std::strlen(p);
        if (tab != nullptr && fieldLen == nl && std::strncmp(p, name, nl) == 0) {
            const char* v = tab + 1;
            size_t vl = std::strcspn(v, "\t");
            std::memcpy(value, v, vl);
            value[vl] = '\0';
            return 1;
        }
        if (tab == nullptr)
            break;
        p = tab + 1;
    }
    return 0;
}

void qvHandleSignals()
{
    // Only the trace runs; no signal handler is installed.
    TRACE_ENTRY("qvHandleSignals");
}

int qvGetHostName(char* buffer, size_t size)
{
    TRACE_ENTRY("qvGetHostName");
    if (buffer == nullptr || size == 0)
        return -1;
    int rc = gethostname(buffer, size);
    if (rc != 0)
        buffer[0] = '\0';
    // gethostname need not terminate a truncated name, so the last byte is always set to NUL. On
    // failure the buffer holds an empty text and gethostname's result is returned; -1 is returned
    // for a null or empty buffer.
    buffer[size - 1] = '\0';
    return rc;
}

void qvForceDebug()
{
    TRACE_ENTRY("qvForceDebug");
    // Without a debugger attached, the default action of SIGTRAP ends the process with a core
    // dump.
    std::raise(SIGTRAP);
}

void qvDebugCode()
{
    TRACE_ENTRY("qvDebugCode");
    std::raise(SIGTRAP);
}

// ---------------------------------------------------------------------------
// Child processes

int qvInitProcessStartupParams(qvProcessStartupParams* params, const char* execPath, const char* cmdLine)
{
    TRACE_ENTRY("qvInitProcessStartupParams");
    if (params == nullptr)
        TDEBUG_assert("params != NULL", __FILE__, __LINE__);
    if (execPath == nullptr)
        TDEBUG_assert("execPath != NULL", __FILE__, __LINE__);
    if (cmdLine == nullptr)
        TDEBUG_assert("cmdLine != NULL", __FILE__, __LINE__);
    // The return of 0 covers the case where the assertions return to the caller.
    if (params == nullptr || execPath == nullptr || cmdLine == nullptr)
        return 0;
    // Zeroing leaves waitForChild, checkDelay and childExitCode at 0; the handles and the id are
    // then set to -1 for none.
    std::memset(params, 0, sizeof(*params));
    params->keepHandle = -1;
    params->inheritedHandle = -1;
    params->childHandle = -1;
    params->childPid = -1;
    int ok = 1;
    size_t el = std::strlen(execPath);
    size_t cl = std::strlen(cmdLine);
    // Texts that do not fit their fields are refused, never cut.
    if (el > 260) {
        qvRaisePcsMessage1072(QV_SOURCE_CONTEXT(kComponent, kVersion, "adjustExecPath"), 261, static_cast<int32_t>(el),
                              QV_MSG_POST);
        ok = 0;
    } else {
        // Programs here carry no ".exe": the path is taken as given.
        std::memcpy(params->execPath, execPath, el + 1);
    }
    // The command line is the path, a blank and the arguments.
    size_t combined = el + 1 + cl;
    // Example: a 10-character path with a 989-character argument text needs 1000 bytes plus the
    // terminator and is refused, while 988 characters fit in 999. When the path was refused, this
    // length is still checked but the line is not built, so both messages can be raised.
    if (combined >= sizeof(params->cmdLine)) {
        qvRaisePcsMessage1072(QV_SOURCE_CONTEXT(kComponent, kVersion, "qvInitProcessStartupParams"),
                              static_cast<int32_t>(sizeof(params->cmdLine)), static_cast<int32_t>(combined),
                              QV_MSG_POST);
        ok = 0;
    } else if (ok) {
        std::snprintf(params->cmdLine, sizeof(params->cmdLine), "%s %s", params->execPath, cmdLine);
    }
    return ok;
}

void qvSetWaitForChildCompletion(qvProcessStartupParams* params, int flag)
{
    TRACE_ENTRY("qvSetWaitForChildCompletion");
    // params is not checked for null here, nor in the other setters and getters below.
    params->waitForChild = flag;
}

int qvSetFileDescToKeep(qvProcessStartupParams* params, int handle, const char* fileDescOptionStr)
{
    TRACE_ENTRY("qvSetFileDescToKeep");
    if (params == nullptr) {
        TDEBUG_assert("params != NULL", __FILE__, __LINE__);
        return 0;
    }
    params->keepHandle = handle;
    // A negative handle clears the kept descriptor and succeeds without needing an option text.
    if (handle < 0)
        return 1;
    if (fileDescOptionStr == nullptr) {
        TDEBUG_assert("fileDescOptionStr != NULL", __FILE__, __LINE__);
        return 0;
    }
    size_t n = std::strlen(fileDescOptionStr);
    if (n >= 1000) {
        qvRaisePcsMessage1072(QV_SOURCE_CONTEXT(kComponent, kVersion, "qvSetFileDescToKeep"), 1000,
                              static_cast<int32_t>(n), QV_MSG_POST);
        // A rejected option also drops the handle, so qvStartProcess will pass no descriptor.
        params->keepHandle = -1;
        return 0;
    }
    std::memcpy(params->keepHandleOption, fileDescOptionStr, n + 1);
    return 1;
}

int qvSetProcessCheckDelay(qvProcessStartupParams* params, int delay)
{
    TRACE_ENTRY("qvSetProcessCheckDelay");
    // The delay is returned as given; a value below 1 turns off the start check in qvStartProcess.
    params->checkDelay = delay;
    return delay;
}

int32_t qvGetChildHandle(const qvProcessStartupParams* params)
{
    TRACE_ENTRY("qvGetChildHandle");
    return params->childHandle;
}

int32_t qvGetChildPid(const qvProcessStartupParams* params)
{
    TRACE_ENTRY("qvGetChildPid");
    return params->childPid;
}

int32_t qvGetChildExitCode(const qvProcessStartupParams* params)
{
    TRACE_ENTRY("qvGetChildExitCode");
    return params->childExitCode;
}

// Splits a command line into arguments at blanks and tabs; double quotes
// group a word and are removed. No shell sees the text.
static std::vector<std::string> splitCommandLine(const char* line)
{
    std::vector<std::string> args;
    std::string cur;
    bool inWord = false, quoted = false;
    // A double quote toggles the grouping wherever it stands, even inside a word. Example: a "b c"
    // d"" gives a, "b c" and d. A pair of quotes alone gives one empty argument, and an unclosed
    // quote runs to the end of the line.
    for (const char* p = line;; ++p) {
        char c = *p;
        if (c == '\0' || (!quoted && (c == ' ' || c == '\t'))) {
            if (inWord)
                args.push_back(cur);
            cur.clear();
            inWord = false;
            if (c == '\0')
                break;
            continue;
        }
        inWord = true;
        if (c == '"')
            quoted = !quoted;
        else
            cur += c;
    }
    return args;
}

static int dupSocketHandle(int handle)
{
    int copy = dup(handle); // without close-on-exec: the child inherits it
    if (copy < 0)
        qvRaiseMessage1084(QV_SOURCE_CONTEXT(kComponent, kVersion, "dupSocketHandle"), "dup", QV_MSG_POST);
    return copy;
}

// Forks and executes the program; the child's exec failure comes back
// through a close-on-exec pipe. Returns the child's id or -1.
static pid_t createProcess(qvProcessStartupParams* params)
{
    // cmdLine starts with execPath, so argv[0] is normally the path. The program run is always
    // params->execPath, not the first word. argv points into args, which stays alive until execv.
    std::vector<std::string> args = splitCommandLine(params->cmdLine);
    if (args.empty())
        args.push_back(params->execPath);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int report[2];
    // Both ends are close-on-exec: a successful execv closes the child's write end, so the parent
    // reads end-of-file, while a failed one writes errno into the pipe.
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (pid == 0) {
        // The child starts a new session, leaving the parent's process group and controlling
        // terminal.
        setsid();
        // Only the standard descriptors, the kept one and the report pipe stay.
        unsigned int a = static_cast<unsigned int>(report[1]);
        // a is the report pipe's write end and b is the inherited descriptor, or a again when
        // there is none. Example: a=5 and b=9 closes 3 to 4, 6 to 8, and 10 upward. With no
        // inherited descriptor, the middle range is skipped.
        unsigned int b = params->inheritedHandle >= 0 ? static_cast<unsigned int>(params->inheritedHandle) : a;
        if (b < a)
            std::swap(a, b);
        if (a > 3)
            close_range(3, a - 1, 0);
        if (b > a + 1)
            close_range(a + 1, b - 1, 0);
        close_range(b + 1, ~0U, 0);
        execv(params->execPath, argv.data());
        int err = errno;
        ssize_t w = write(report[1], &err, sizeof(err));
        (void)w;
        // _exit skips the atexit handlers and stdio flushing that the child copied from the
        // parent.
        _exit(127);
    }
    // The parent must close its own write end, or the read below would never see end-of-file after
    // a successful exec.
    close(report[1]);
    int err = 0;
    ssize_t n;
    do {
        n = read(report[0], &err, sizeof(err));
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    // A full errno value means execv failed. The child is reaped and errno is restored to the
    // child's value for the caller. A read of 0 bytes, or only part of the value, is treated as a
    // started child.
    if (n == static_cast<ssize_t>(sizeof(err))) {
        waitpid(pid, nullptr, 0);
        errno = err;
        return -1;
    }
    return pid;
}

int32_t qvStartProcess(qvProcessStartupParams* params)
{
    TRACE_ENTRY("qvStartProcess");
    if (params == nullptr) {
        TDEBUG_assert("params != NULL", __FILE__, __LINE__);
        return -1;
    }
    if (params->keepHandle >= 0) {
        int copy = dupSocketHandle(params->keepHandle);
        if (copy < 0) {
            params->childPid = -1;
            params->childHandle = -1;
            return -1;
        }
        // The option and the copy's number go at the end of the command line;
        // a line they would not fit is refused, never cut.
        char option[sizeof(params->keepHandleOption) + 16];
        // Example: option "-fd" and copy 7 append " -fd 7". cmdLine is changed in place, so
        // starting again with the same params appends the option once more.
        int optionLength = std::snprintf(option, sizeof(option), " %s %d", params->keepHandleOption, copy);
        size_t used = std::strlen(params->cmdLine);
        size_t combined = used + static_cast<size_t>(optionLength);
        if (combined >= sizeof(params->cmdLine)) {
            close(copy);
            // The message is kept in the calling thread's error context rather than posted.
            keepMessage(qvRaisePcsMessage1072(QV_SOURCE_CONTEXT(kComponent, kVersion, "qvStartProcess"),
                                              static_cast<int32_t>(sizeof(params->cmdLine)),
                                              static_cast<int32_t>(combined), QV_MSG_KEEP));
            params->childPid = -1;
            params->childHandle = -1;
            return -1;
        }
        params->inheritedHandle = copy;
        std::memcpy(params->cmdLine + used, option, static_cast<size_t>(optionLength) + 1);
    }
    pid_t pid = createProcess(params);
    // The parent's copy is closed whether or not the start succeeded.
    if (params->inheritedHandle >= 0) {
        close(params->inheritedHandle); // the child has its own copy now
    }
    if (pid < 0) {
        // A failure of pipe2, fork or execv is reported here, always naming "execv".
        keepMessage(qvRaiseMessage1084(QV_SOURCE_CONTEXT(kComponent, kVersion, "createProcess"), "execv", QV_MSG_KEEP));
        params->childPid = -1;
        params->childHandle = -1;
        return -1;
    }
    params->childPid = pid;
    params->childHandle = pid;
    // After checkDelay hundredths of a second, a child that has already ended is reaped and counts
    // as a failed start. Its exit code is the exit status, or 128 plus the signal, so SIGKILL (9)
    // gives 137.
    if (params->checkDelay >= 1) {
        qvSleep(params->checkDelay);
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r < 0) {
            keepMessage(
                qvRaiseMessage1084(QV_SOURCE_CONTEXT(kComponent, kVersion, "createProcess"), "waitpid", QV_MSG_KEEP));
            params->childPid = -1;
            params->childHandle = -1;
            return -1;
        }
        if (r == pid) {
            params->childExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            params->childPid = -1;
            params->childHandle = -1;
            keepMessage(qvRaiseMessage1136(QV_SOURCE_CONTEXT(kComponent, kVersion, "createProcess"), QV_MSG_KEEP));
            return -1;
        }
    }
    // Unless waitForChild is set, the child is not reaped here, and the caller must wait for it.
    if (params->waitForChild) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        params->childExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return pid;
}

// ---------------------------------------------------------------------------
// Messages raised by this file

CMessage* qvRaisePcsMessage1091(CSourceContext* source, const char* path, int mode)
{
    return qvRaiseMessage(source, 1091, mode, path);
}

CMessage* qvRaisePcsMessage1096(CSourceContext* source, const char* path, int mode)
{
    return qvRaiseMessage(source, 1096, mode, path);
}

CMessage* qvRaisePcsMessage1072(CSourceContext* source, int32_t limit, int32_t length, int mode)
{
    return qvRaiseMessage(source, 1072, mode, limit, length);
}

static CMessage* qvRaiseMessage1084(CSourceContext* source, const char* call, int mode)
{
    return qvRaiseMessage(source, 1084, mode, call);
}

static CMessage* qvRaiseMessage1093(CSourceContext* source, const char* path, int mode)
{
    return qvRaiseMessage(source, 1093, mode, path);
}

static CMessage* qvRaiseMessage1136(CSourceContext* source, int mode)
{
    return qvRaiseMessage(source, 1136, mode);
}
