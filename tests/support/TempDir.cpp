/*
 * Makes a uniquely named folder, remembers which process made it, and removes the whole tree in
 * the destructor, but only in that process, so a forked child that exits leaves the folder in
 * place. Every file operation goes through file(), which appends the name to the folder path.
 * enter() stores the old working directory, and the destructor switches back to it before removing
 * anything.
 */
#include "TempDir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "FileText.h"

TempDir::TempDir(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp fills in the six X's in place, so the pattern is passed as a writable buffer and
    // becomes the real path.
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    path_ = pattern;
    owner_ = getpid();
}

TempDir::~TempDir()
{
    // A forked child shares owner_ but has a different pid, so it returns here without touching
    // the folder.
    if (getpid() != owner_)
        return;
    // Errors are collected rather than thrown, so a failed restore or removal never escapes the
    // destructor.
    std::error_code ignored;
    // Restoring the old directory first keeps the process from being left inside a deleted folder.
    if (entered_)
        std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& content) const
{
    const std::filesystem::path path = file(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Checking the stream after writing catches a failed open and a failed write alike.
    if (!out)
        throw std::runtime_error("cannot write " + file(name));
    return file(name);
}

std::string TempDir::read(const std::string& name) const
{
    return readFile(file(name));
}

bool TempDir::exists(const std::string& name) const
{
    return fileExists(file(name));
}

std::string TempDir::makeDir(const std::string& name) const
{
    const std::string made = file(name);
    std::filesystem::create_directories(made);
    return made;
}

void TempDir::enter()
{
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
    entered_ = true;
}
