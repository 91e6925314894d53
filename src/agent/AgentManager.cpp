#include "agent/AgentManager.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "agent/DatabaseFileCheck.h"
#include "platform/os/ProgramFile.h"
#include "qvlib/qvnet/ipc.h"

namespace {

const int kClientSeconds = 10; // a silent client is dropped
const int kAgentStartSeconds = 30; // an agent that does not report its port failed
const int32_t kMaxFrame = 29998;
// The longest request a server sends: a START request is at most 1007 bytes.
// A longer frame is no request of a server; an HTTP request's first bytes
// ("PO", "GE") read as a length of about 20000.
const int32_t kMaxRequest = 1007;
const size_t kKeptAgentLogs = 64; // agent log files kept in the log folder
const char kVersionRequest[] = "KORVESSA\tVERSION\t";
const char kStartPrefix[] = "KORVESSA\tSTART\tKORVAGT\t";

std::vector<std::string> splitTabs(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = text.find('\t', start);
        if (tab == std::string::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
}

bool validSession(const std::string& s)
{
    if (s.empty() || s.size() > 200)
        return false;
    for (unsigned char c : s)
        if (!(isalnum(c) || c == '_' || c == '.' || c == '$' || c == '-'))
            return false;
    return true;
}

// Reads the agent's report line from the pipe, waiting at most the given time.
std::string readReport(int fd, int seconds)
{
    std::string text;
    char buf[256];
    int waited = 0;
    while (text.find('\n') == std::string::npos && text.size() < 512) {
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, 1000);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0) {
            if (++waited >= seconds)
                break;
            continue;
        }
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buf, size_t(n));
    }
    return text;
}

} // namespace

bool parseStartRequest(const std::string& request, std::string* session, bool* trace, std::string* error)
{
    if (request.compare(0, sizeof kStartPrefix - 1, kStartPrefix) != 0 || request.back() != '\t') {
        *error = "Malformed START request";
        return false;
    }
    std::vector<std::string> fields = splitTabs(request.substr(sizeof kStartPrefix - 1));
    fields.pop_back(); // after the last TAB
    std::string params;
    bool haveParams = false;
    for (size_t i = 0; i < fields.size(); i += 2) {
        if (i + 1 >= fields.size())
            return *error = "START field " + fields[i] + " without a value", false;
        const std::string& name = fields[i];
        if (name == "PARAMS") {
            params = fields[i + 1];
            haveParams = true;
            if (i + 2 != fields.size())
                return *error = "PARAMS must be the last START field", false;
        } else if (name != "CPU" && name != "PRI" && name != "NAME") {
            return *error = "Unknown START field " + name, false;
        }
    }
    if (!haveParams)
        return *error = "START request without PARAMS", false;
    std::vector<std::string> words;
    size_t at = 0;
    while (at < params.size()) {
        size_t blank = params.find(' ', at);
        if (blank == std::string::npos)
            blank = params.size();
        if (blank > at)
            words.push_back(params.substr(at, blank - at));
        at = blank + 1;
    }
    if (words.size() < 2 || words[0] != "korvessafile")
        return *error = "PARAMS must be korvessafile <session>", false;
    if (!validSession(words[1]))
        return *error = "Invalid session name", false;
    *session = words[1];
    *trace = false;
    for (size_t i = 2; i < words.size(); ++i) {
        if (words[i] == "trace")
            *trace = true;
        else if (words[i] != "debugme")
            return *error = "Unknown PARAMS word " + words[i], false;
    }
    return true;
}

AgentManager::AgentManager(const AgentOptions& options, AgentLog& log) : options_(options), log_(log)
{
    program_ = programFilePath();
    if (program_.empty())
        program_ = "korvagent";
}

int AgentManager::run()
{
    signal(SIGCHLD, SIG_IGN); // agents are reaped by the system
    signal(SIGPIPE, SIG_IGN);
    IPC_HANDLE listener;
    memset(&listener, 0, sizeof listener);
    listener.protocol = IPC_PROTOCOL_TCP;
    listener.readMode = IPC_MODE_2BYTE;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(options_.port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t len = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 64) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        log_.line("manager cannot listen on port %d: %s", options_.port, strerror(errno));
        return 1;
    }
    // The manager serves on: the file may appear later, and each agent
    // checks again as it starts.
    const std::string problem = databaseFileProblem(options_.database);
    if (!problem.empty()) {
        fprintf(stderr, "korvagent: warning: %s; agents cannot start until that is mended\n", problem.c_str());
        fflush(stderr);
        log_.line("warning: %s; agents cannot start until that is mended", problem.c_str());
    }
    printf("port %u\n", unsigned(ntohs(a.sin_port)));
    fflush(stdout);
    log_.line("manager listening on port %u for %s (%s)", unsigned(ntohs(a.sin_port)), options_.database.c_str(),
              options_.dbms.c_str());
    for (;;) {
        int c = accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
                if (errno == EMFILE || errno == ENFILE)
                    usleep(100000);
                continue;
            }
            log_.line("manager accept failed: %s", strerror(errno));
            return 1;
        }
        std::thread([this, c] { serve(c); }).detach();
    }
}

void AgentManager::serve(int socket)
{
    // Every receive gives up after kClientSeconds: a silent client is dropped.
    timeval tv{kClientSeconds, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    IPC_HANDLE h;
    memset(&h, 0, sizeof h);
    h.protocol = IPC_PROTOCOL_TCP;
    h.readMode = IPC_MODE_2BYTE;
    h.client = 1;
    h.connected = 1;
    h.dataSocket = socket;
    h.listenSocket = -1;
    // The length is checked before the wire layer reads the frame: any
    // length but 1 to 1007 closes the connection without a reply.
    unsigned char header[2];
    ssize_t peeked;
    do {
        peeked = recv(socket, header, 2, MSG_PEEK | MSG_WAITALL);
    } while (peeked < 0 && errno == EINTR);
    int32_t length = peeked == 2 ? (header[0] << 8) | header[1] : 0;
    if (length > kMaxRequest && length <= kMaxFrame) {
        // Closed at once rather than after the silent client's wait: a
        // client of another protocol learns at once that nobody of its kind
        // is here.
        log_.line("refused: a frame of %d bytes, longer than any request (another protocol's client?)", int(length));
    } else if (length >= 1 && length <= kMaxFrame) {
        std::vector<char> request(size_t(kMaxFrame) + 2);
        int32_t count = 0;
        if (IPC_read_TCP(&h, request.data(), kMaxFrame, &count, kClientSeconds * 100) == 0 && count == length) {
            sockaddr_in local{};
            socklen_t len = sizeof local;
            char address[INET_ADDRSTRLEN] = "127.0.0.1";
            if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &len) == 0)
                inet_ntop(AF_INET, &local.sin_addr, address, sizeof address);
            std::string reply = answer(std::string(request.data(), size_t(count)), address);
            IPC_write_TCP(&h, reply.data(), int32_t(reply.size()));
        }
    }
    IPC_close_handle(&h);
}

std::string AgentManager::answer(const std::string& request, const std::string& localAddress)
{
    if (request == kVersionRequest) {
        log_.line("VERSION");
        return "OK\tkorvagent\t1\t" + options_.dbms + "\t-\t0000000100030019\t";
    }
    std::string session, error;
    bool trace = false;
    if (!parseStartRequest(request, &session, &trace, &error)) {
        log_.line("refused: %s", error.c_str());
        return "ERROR\t" + error + "\t";
    }
    return start(session, trace, localAddress);
}

std::string AgentManager::start(const std::string& session, bool trace, const std::string& localAddress)
{
    // Room for the new agent's log among the newest ones.
    pruneAgentLogs(options_.logDir, kKeptAgentLogs - 1);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return "ERROR\tCannot create a pipe\t";
    // The agent writes its report to descriptor 3.
    std::vector<std::string> args = agentArguments(options_, program_, session, trace, localAddress, 3);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // Spawned, not forked: the child shares the manager's memory until it
    // executes the agent, so it copies no page tables and takes no
    // copy-on-write faults (a fork cost each agent a few ms of CPU before
    // its program even started). The report pipe becomes descriptor 3 (an
    // equal descriptor just loses close-on-exec) and the signals the manager
    // handles or ignores start at their defaults.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        log_.line("START %s failed: cannot start %s: %s", session.c_str(), argv[0], strerror(spawned));
        return "ERROR\tCannot start an agent\t";
    }
    std::string report = readReport(fds[0], kAgentStartSeconds);
    close(fds[0]);
    unsigned port = 0;
    if (sscanf(report.c_str(), "port %u", &port) != 1 || port == 0 || port > 65535) {
        std::string why = report.compare(0, 6, "error ") == 0 ? report.substr(6) : "the agent did not start";
        while (!why.empty() && (why.back() == '\n' || why.back() == '\t'))
            why.pop_back();
        for (char& ch : why)
            if (ch == '\t' || static_cast<unsigned char>(ch) < 0x20)
                ch = ' ';
        log_.line("START %s failed: %s", session.c_str(), why.c_str());
        // The server reads a reply of at most 199 bytes: "ERROR", two TABs
        // and 192 bytes of the reason.
        if (why.size() > 192)
            why.resize(192);
        return "ERROR\t" + why + "\t";
    }
    log_.line("START %s: agent pid %ld on port %u", session.c_str(), long(pid), port);
    return "OK\tport " + std::to_string(port) + "\t";
}
