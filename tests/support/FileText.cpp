/*
 * Reads a whole file as bytes and counts how often a piece of text occurs in a string; waitForText
 * reads the file again every 20 ms until the count is reached or the bound passes.
 */
#include "FileText.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool fileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

size_t countText(const std::string& text, const std::string& part)
{
    if (part.empty())
        return 0;
    size_t n = 0;
    // Counting resumes after each match, so matches do not overlap: "aa" occurs twice in "aaaa",
    // not three times.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

bool waitForText(const std::string& path, const std::string& text, int timeoutMs, size_t count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (countText(readFile(path), text) >= count)
            return true;
        // The file is counted once more before the deadline check, so text that arrives just in
        // time still counts.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
