/*
 * Fixes the free-memory figure through an environment variable for as long as a MemoryOverride
 * lives. readConfig writes a text as korvessa.cfg into a scratch directory and reads it under that
 * figure, with only a -c path. logMark and logSince read what the program-wide logger appended to
 * a file of this process. The first call of either points the logger at that file, so a mark must
 * be taken before the action it is meant to observe.
 */
#include "ConfigTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "FileText.h"
#include "app/korvessa2_0/core/config/AvailableMemory.h"
#include "app/korvessa2_0/core/log/Logger.h"

namespace fs = std::filesystem;

MemoryOverride::MemoryOverride(uint64_t bytes)
{
    setenv(KORVESSA_AVAILABLE_MEMORY_ENV, std::to_string(bytes).c_str(), 1);
}

MemoryOverride::~MemoryOverride()
{
    // Unsets rather than restores, so when a nested override ends the variable is gone even while
    // the outer one still lives.
    unsetenv(KORVESSA_AVAILABLE_MEMORY_ENV);
}

std::unique_ptr<ServerConfig> readConfig(const TempDir& dir, const std::string& text, bool* ok, uint64_t freeBytes)
{
    MemoryOverride mem(freeBytes);
    std::string path = dir.write("korvessa.cfg", text);
    std::unique_ptr<ServerConfig> cfg(new ServerConfig("", path));
    *ok = cfg->readFile();
    return cfg;
}

namespace {

const std::string& logPath()
{
    // A folder of its own, removed when the test program ends.
    static TempDir folder;
    static const std::string path = [] {
        std::string p = folder.file("korvcfg-test.log");
        logger = Logger::instance(p.c_str(), Logger::ToFile);
        return p;
    }();
    return path;
}

} // namespace

size_t logMark()
{
    return readFile(logPath()).size();
}

std::vector<LogEntry> logSince(size_t mark)
{
    std::string text = readFile(logPath()).substr(mark);
    static const std::regex header(
        "\\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d KORVESSA (INFO   |ERROR  |WARNING) \\d{6} ");
    std::vector<LogEntry> entries;
    auto begin = std::sregex_iterator(text.begin(), text.end(), header);
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        size_t start = it->position() + it->length();
        auto next = std::next(it);
        size_t end = next == std::sregex_iterator() ? text.size() : static_cast<size_t>(next->position());
        std::string kind = (*it)[1].str();
        // The level is padded with blanks to seven characters, and trimming turns 'INFO   ' into
        // 'INFO'.
        kind.erase(kind.find_last_not_of(' ') + 1);
        entries.push_back({kind, text.substr(start, end - start)});
    }
    return entries;
}

std::vector<std::string> logTextsSince(size_t mark)
{
    std::vector<std::string> texts;
    for (const LogEntry& e : logSince(mark))
        texts.push_back(e.text);
    return texts;
}
