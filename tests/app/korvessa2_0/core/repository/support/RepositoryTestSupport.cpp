/*
 * Builds a throwaway repository for a test, either a new SQLite file or a new MariaDB database,
 * gives it a Persistence of its own and removes it again on destruction. On first use of any log
 * helper, the process-wide logger is pointed at one temporary file. A mark is that file's byte
 * length, and a later call splits whatever was written after it into entries by their header
 * pattern. setSqlTrace writes the trace setting into the shared configuration.
 */
#include "support/RepositoryTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "FileText.h"
#include "ProcessTempFolder.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "platform/db/RWDBManager.h"

namespace korvtest {

// Each early return leaves ok_ false with error_ set, and persistence_ stays null, so ok() must be
// checked before persistence() is used.
TestRepository::TestRepository(const std::string& kind, int32_t maxConnections, const MariaDbServer* server)
{
    if (kind == "sqlite") {
        type_ = DBTypeSarvexQtl;
        if (!createSqliteRepository(path_, error_))
            return;
        persistence_ = std::make_unique<Persistence>(maxConnections, type_, "", "", "", path_, "");
    } else if (kind == "mariadb" && server) {
        type_ = DBTypeMySql;
        server_ = *server;
        if (!createMariaDbRepository(server_, database_, error_))
            return;
        persistence_ = std::make_unique<Persistence>(maxConnections, type_, server_.host, server_.user,
                                                     server_.password, database_, server_.portText());
    } else {
        error_ = "Unknown test repository kind " + kind;
        return;
    }
    // Reached only after persistence_ was made, so this dereference always has an object.
    ok_ = persistence_->isValid();
    if (!ok_)
        error_ = "Persistence is not valid";
}

TestRepository::~TestRepository()
{
    // The Persistence goes first, so it is gone before the database or files it uses are removed.
    persistence_.reset();
    if (!database_.empty())
        dropMariaDbDatabase(server_, database_);
    if (!path_.empty()) {
        // SQLite's write-ahead-log and shared-memory side files go with the main file; std::remove
        // on a file that is not there just returns an error.
        std::remove(path_.c_str());
        std::remove((path_ + "-wal").c_str());
        std::remove((path_ + "-shm").c_str());
    }
}

// Opens its own RWDBDatabase and connection on every call, separate from persistence_, aimed at
// the same SQLite file or MariaDB database. On failure, the status message and first vendor
// message go into *error when one is given.
bool TestRepository::exec(const std::string& sql, std::string* error)
{
    RWDBDatabase db = type_ == DBTypeSarvexQtl
                          ? RWDBManager::database("sqlite", "", "", "", path_)
                          : RWDBManager::database("mariadb", server_.host, server_.user, server_.password, database_,
                                                  server_.properties());
    RWDBConnection c = db.connection();
    RWDBResult r = c.executeSql(sql);
    if (!r.status.isSuccess() && error)
        *error = r.status.message() + ": " + r.status.vendorMessage1();
    return r.status.isSuccess();
}

namespace {

// The static initializer runs once, on the first call, setting the global logger and registering
// removal at exit. The exit lambda's own call to logPath then only returns the path already built.
const std::string& logPath()
{
    static const std::string path = [] {
        std::string p = processTempFolder() + "/repository-test.log";
        logger = Logger::instance(p.c_str(), Logger::ToFile);
        // The file lives as long as the test program: nothing stays in /tmp.
        std::atexit([] { std::remove(logPath().c_str()); });
        return p;
    }();
    return path;
}

} // namespace

// The mark is the file's current length in bytes, so reading resumes right after everything
// already written.
size_t logMark()
{
    return readFile(logPath()).size();
}

std::vector<std::string> logEntriesSince(size_t mark)
{
    // substr throws std::out_of_range if mark is past the current end of the file.
    std::string text = readFile(logPath()).substr(mark);
    // Group 1 is the kind padded with spaces to seven characters; the six digits after it are the
    // code, which is dropped.
    static const std::regex header(
        "\\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d KORVESSA (INFO   |ERROR  |WARNING) \\d{6} ");
    std::vector<std::string> entries;
    auto begin = std::sregex_iterator(text.begin(), text.end(), header);
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        // An entry runs from the end of its header to the newline that opens the next header, or
        // to the end of the text, so a message spanning several lines stays one entry.
        size_t start = it->position() + it->length();
        auto next = std::next(it);
        size_t end = next == std::sregex_iterator() ? text.size() : static_cast<size_t>(next->position());
        std::string kind = (*it)[1].str();
        // Pad spaces are cut, e.g. "WARNING" stays as is while "INFO   " becomes "INFO", giving
        // "INFO text".
        kind.erase(kind.find_last_not_of(' ') + 1);
        entries.push_back(kind + " " + text.substr(start, end - start));
    }
    return entries;
}

std::vector<std::string> logSince(size_t mark)
{
    std::vector<std::string> out;
    for (const std::string& e : logEntriesSince(mark))
        out.push_back(e.substr(e.find(' ') + 1));
    return out;
}

// Compares whole entry texts for equality; a substring does not match.
bool logContains(size_t mark, const std::string& text)
{
    for (const std::string& l : logSince(mark))
        if (l == text)
            return true;
    return false;
}

void setSqlTrace(bool on)
{
    ServerConfig* config = ServerConfig::instance("", "");
    // Writes 0x10 when on and 0 when off, so switching off clears every trace flag, not just bit
    // 0x10.
    config->setValue(on ? "server.trace_flags 0x10" : "server.trace_flags 0");
}

} // namespace korvtest
