#include "KorvagentFixture.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "FileText.h"
#include "app/korvessa2_0/agent/channel/DynBuf.h"

namespace {

std::string xmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string colList(const char* element, const std::vector<ColumnSpec>& cols, const char* extra = "")
{
    if (cols.empty() && std::string(element) != "keycols")
        return "";
    std::string out = std::string("<") + element + extra + ">";
    for (const ColumnSpec& c : cols)
        out += "<col name=\"" + xmlEscape(c.name) + "\" comp-fmt=\"" + c.format + "\" omit=\"false\"/>";
    return out + "</" + element + ">";
}

std::string tableInfo(const QuerySpec& spec, const std::string& host)
{
    std::string delta;
    if (!spec.baseChangeId.empty())
        delta = "<delta-processing><partition-info partition-id=\"1\" change-id=\"" +
                xmlEscape(host == spec.host ? spec.baseChangeId : "other side") +
                "\" rows-processed=\"0\" rows-skipped=\"0\" blocks-skipped=\"0\"/></delta-processing>";
    return "<table-info table=\"main." + xmlEscape(spec.table) +
           "\" catalog-arg=\"\" schema-arg=\"main\" table-arg=\"" + xmlEscape(spec.table) + "\" host=\"" + host +
           "\" retrieve-partitions=\"" + (spec.collectDelta ? "true" : "false") + "\">" +
           colList("hashcols", spec.hashes) + colList("comparecols", spec.compares) +
           colList("keycols", spec.keys, " keycol-selection=\"dBIndex\"") + delta + "</table-info>";
}

std::string requestInfo(const QuerySpec& spec, const std::string& type)
{
    bool query = type == "rqst-start-rh-query";
    std::string other = spec.host == "source" ? "target" : "source";
    std::string out = "<IPC type=\"" + type + "\"><rqst-info host=\"" + spec.host + "\"";
    if (query && !spec.predicate.empty())
        out += " partition=\"0\"";
    if (query)
        out += std::string(" collect-delta=\"") + (spec.collectDelta ? "true" : "false") + "\"";
    out += std::string(" unsorted=\"") + (spec.unsorted ? "true" : "false") + "\"";
    if (query)
        out += " sort-nulls=\"" + spec.sortNulls + "\"";
    out += "/><compare-pair version=\"2\">";
    QuerySpec otherSide = spec;
    out += spec.host == "source" ? tableInfo(spec, "source") : tableInfo(otherSide, "source");
    if (query && !spec.predicate.empty())
        out += "<partitions><partition id=\"0\" type=\"sql\"><sql-predicate val=\"WHERE " + xmlEscape(spec.predicate) +
               "\"/></partition></partitions>";
    out += spec.host == "source" ? tableInfo(otherSide, "target") : tableInfo(spec, "target");
    return out + "</compare-pair></IPC>";
}

int codeOf(const std::string& text)
{
    size_t at = text.find("code=\"");
    return at == std::string::npos ? -1 : atoi(text.c_str() + at + 6);
}

uint32_t be32At(const std::string& s, size_t at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

int16_t be16At(const std::string& s, size_t at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
    return int16_t((p[0] << 8) | p[1]);
}

int connectTo(uint16_t port)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

} // namespace

void sqliteExec(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql.substr(0, 200);
    sqlite3_free(error);
    sqlite3_close(db);
}

std::string sqliteScalar(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
        sqlite3_column_text(s, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

ManagerProcess::ManagerProcess(const std::string& database, const std::string& logDir,
                               const std::vector<std::string>& extra)
{
    std::vector<std::string> args = {"--port", "0", "--database", database, "--log-dir", logDir};
    args.insert(args.end(), extra.begin(), extra.end());
    ChildOptions options;
    options.mergeErrors = false;
    run_ = std::make_unique<ChildRun>(KORVAGENT_PATH, args, options);
    // The manager prints "port <n>" once it listens.
    if (!waitForText(run_->outputPath(), "\n", 20000)) {
        ADD_FAILURE() << "manager did not start: " << run_->errors();
        return;
    }
    unsigned port = 0;
    sscanf(run_->output().c_str(), "port %u", &port);
    port_ = uint16_t(port);
    EXPECT_NE(port_, 0) << "manager did not start";
}

ManagerProcess::~ManagerProcess()
{
    if (run_) {
        run_->signal(SIGTERM);
        run_->wait(30000);
    }
}

std::string managerRequest(uint16_t port, const std::string& request)
{
    std::string frame;
    frame += char(request.size() >> 8);
    frame += char(request.size() & 0xFF);
    frame += request;
    return managerReply(port, frame);
}

std::string managerReply(uint16_t port, const std::string& bytes)
{
    int s = connectTo(port);
    if (s < 0)
        return "";
    send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string reply;
    char buf[4096];
    pollfd p{s, POLLIN, 0};
    while (poll(&p, 1, 30000) > 0) {
        ssize_t n = recv(s, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        reply.append(buf, size_t(n));
        if (reply.size() >= 2 && reply.size() >= size_t(2 + ((unsigned char)reply[0] << 8 | (unsigned char)reply[1])))
            break;
    }
    ::close(s);
    return reply.size() >= 2 ? reply.substr(2) : "";
}

bool closesWithoutReply(uint16_t port, const std::string& bytes)
{
    int s = connectTo(port);
    if (s < 0)
        return false;
    send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    pollfd p{s, POLLIN, 0};
    bool closed = false;
    if (poll(&p, 1, 30000) > 0) {
        char c;
        closed = recv(s, &c, 1, 0) <= 0;
    }
    ::close(s);
    return closed;
}

AgentClient::AgentClient(uint16_t managerPort, const std::string& params)
{
    channel_.setHost("127.0.0.1");
    channel_.setManagerPort(managerPort);
    channel_.setCompression(true);
    channel_.setClientMode(true);
    channel_.setRequesterName("KORVESSA");
    channel_.setProgramName("KORVAGT");
    channel_.setStartParams(params.c_str());
    QVMgr manager("127.0.0.1", managerPort, "sarvex");
    connected_ = channel_.connect(manager) == 0;
    EXPECT_TRUE(connected_) << channel_.getErrorText();
}

uint16_t AgentClient::agentPort() const
{
    return channel_.getAgentPort();
}

void AgentClient::close()
{
    channel_ = QVIpc();
}

AgentReply AgentClient::request(const std::string& xml, const std::string& trailer)
{
    std::string message = xml;
    message += '\0';
    message += trailer;
    return channel_.send(message.data(), int32_t(message.size())) ? receive() : AgentReply();
}

bool AgentClient::queue(const std::string& xml, const std::string& trailer)
{
    std::string message = xml;
    message += '\0';
    message += trailer;
    return channel_.queue(message.data(), int32_t(message.size()));
}

AgentReply AgentClient::receive()
{
    AgentReply r;
    if (!channel_.receive(6000))
        return r;
    std::string reply(channel_.reply().data, size_t(channel_.reply().length));
    size_t nul = reply.find('\0');
    r.text = reply.substr(0, nul);
    if (nul != std::string::npos)
        r.payload = reply.substr(nul + 1);
    r.code = codeOf(r.text);
    return r;
}

std::string sessionRequest(bool truncateSpaces)
{
    return std::string("<IPC type=\"rqst-session\"><session-info check-in-flight_rows=\"0\" truncate-spaces=\"") +
           (truncateSpaces ? "1" : "0") + "\" group=\"group\"/></IPC>";
}

std::string rhQueryRequest(const QuerySpec& spec)
{
    return requestInfo(spec, "rqst-start-rh-query");
}
std::string initLookupRequest(const QuerySpec& spec)
{
    return requestInfo(spec, "rqst-init-lookup");
}

std::string tableMetadataRequest(const std::string& table, const std::string& host)
{
    QuerySpec spec;
    spec.table = table;
    return "<IPC type=\"rqst-table-metadata\">" + tableInfo(spec, host) + "</IPC>";
}

std::string describeRequest(const std::string& table)
{
    return "<IPC type=\"rqst-meta-describe-table\" catalog-arg=\"\" schema-arg=\"main\" table-name=\"" +
           xmlEscape(table) + "\"><table-info table=\"main." + xmlEscape(table) + "\" host=\"source\"/></IPC>";
}

std::string simpleRequest(const std::string& type)
{
    return "<IPC type=\"" + type + "\"/>";
}

RowImage parseImage(const std::string& image)
{
    RowImage row;
    row.raw = image;
    if (image.size() < 2)
        return row;
    size_t n = size_t(uint16_t(be16At(image, 0)));
    size_t at = 2 + 4 * n;
    for (size_t i = 0; i < n; ++i) {
        int id = be16At(image, 2 + 2 * i);
        int16_t len = be16At(image, 2 + 2 * n + 2 * i);
        if (len == -32768) {
            row.nulls[id] = true;
            continue;
        }
        row.values[id] = image.substr(at, size_t(len));
        at += size_t(len);
    }
    return row;
}

std::vector<RowImage> splitBlock(const std::string& block)
{
    std::vector<RowImage> rows;
    size_t at = 0;
    while (at + 4 <= block.size()) {
        uint32_t len = be32At(block, at);
        rows.push_back(parseImage(block.substr(at + 4, len)));
        at += 4 + len;
    }
    EXPECT_EQ(at, block.size());
    return rows;
}

std::vector<RowImage> readAllRows(AgentClient& client, std::vector<std::string>* blocks)
{
    std::vector<RowImage> rows;
    for (int i = 0; i < 100000; ++i) {
        AgentReply r = client.request(simpleRequest("rqst-get-next-block"));
        EXPECT_EQ(r.code, 0) << r.text;
        if (r.code != 0 || r.payload.empty())
            break;
        if (blocks)
            blocks->push_back(r.payload);
        std::vector<RowImage> some = splitBlock(r.payload);
        EXPECT_FALSE(some.empty());
        rows.insert(rows.end(), some.begin(), some.end());
    }
    return rows;
}

bool processGone(pid_t pid)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string stat = "/proc/" + std::to_string(pid);
        if (access(stat.c_str(), F_OK) != 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string allLogText(const std::string& logDir)
{
    std::string text;
    DIR* d = opendir(logDir.c_str());
    if (!d)
        return text;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream in(logDir + "/" + e->d_name);
        std::stringstream s;
        s << in.rdbuf();
        text += s.str();
    }
    closedir(d);
    return text;
}

std::vector<pid_t> loggedAgentPids(const std::string& logDir)
{
    std::vector<pid_t> pids;
    std::ifstream in(logDir + "/korvagent-manager.log");
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find("agent pid ");
        if (at != std::string::npos)
            pids.push_back(pid_t(atol(line.c_str() + at + 10)));
    }
    return pids;
}
