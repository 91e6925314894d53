#pragma once
// Whole-file reads for tests, and waiting for a line to show up in a file
// another thread or process writes (a log, a child's output).

#include <cstddef>
#include <string>

// The file's bytes; empty when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// How often part occurs in text.
size_t countText(const std::string& text, const std::string& part);
// Waits until the file holds text at least count times; false after the bound.
bool waitForText(const std::string& path, const std::string& text, int timeoutMs = 20000, size_t count = 1);
