#include "ConfigTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "app/korvessa2_0/core/config/AvailableMemory.h"
#include "app/korvessa2_0/core/log/Logger.h"

namespace fs = std::filesystem;

ScratchDir::ScratchDir()
{
    std::string tmpl = (fs::temp_directory_path() / "korvcfgXXXXXX").string();
    if (!mkdtemp(&tmpl[0]))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

ScratchDir::~ScratchDir()
{
    // A forked child that ends normally leaves the folder to its parent.
    if (getpid() != owner_)
        return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string ScratchDir::write(const std::string& name, const std::string& text) const
{
    std::string p = file(name);
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
    return p;
}

void ScratchDir::mkdirs(const std::string& name) const
{
    fs::create_directories(file(name));
}

MemoryOverride::MemoryOverride(uint64_t bytes)
{
    setenv(KORVESSA_AVAILABLE_MEMORY_ENV, std::to_string(bytes).c_str(), 1);
}

MemoryOverride::~MemoryOverride()
{
    unsetenv(KORVESSA_AVAILABLE_MEMORY_ENV);
}

std::unique_ptr<ServerConfig> readConfig(const ScratchDir& dir, const std::string& text, bool* ok,
                                         uint64_t freeBytes)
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
    static ScratchDir folder;
    static const std::string path = [] {
        std::string p = folder.file("korvcfg-test.log");
        logger = Logger::instance(p.c_str(), Logger::ToFile);
        return p;
    }();
    return path;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

size_t logMark()
{
    return readAll(logPath()).size();
}

std::vector<LogEntry> logSince(size_t mark)
{
    std::string text = readAll(logPath()).substr(mark);
    static const std::regex header(
        "\\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d KORVESSA (INFO   |ERROR  |WARNING) \\d{6} ");
    std::vector<LogEntry> entries;
    auto begin = std::sregex_iterator(text.begin(), text.end(), header);
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        size_t start = it->position() + it->length();
        auto next = std::next(it);
        size_t end = next == std::sregex_iterator() ? text.size() : static_cast<size_t>(next->position());
        std::string kind = (*it)[1].str();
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
