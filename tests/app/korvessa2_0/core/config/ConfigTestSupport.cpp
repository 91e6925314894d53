#include "ConfigTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/korvessa2_0/core/config/AvailableMemory.h"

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
