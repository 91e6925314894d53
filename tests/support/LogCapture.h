#pragma once
// Points the program-wide logger at a file of a temporary folder for the life
// of the object, so a test can read what was logged. Only for tests that link
// the server core.

#include <memory>
#include <string>

#include "FileText.h"
#include "TempDir.h"
#include "app/korvessa2_0/core/log/Logger.h"

class LogCapture {
public:
    LogCapture() : log_(std::make_unique<Logger>(folder_.file("capture.log").c_str(), Logger::ToFile))
    {
        previous_ = logger;
        logger = log_.get();
    }
    ~LogCapture() { logger = previous_; }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return readFile(folder_.file("capture.log")); }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
    size_t count(const std::string& part) const { return countText(text(), part); }

private:
    TempDir folder_{"korv-log"};
    std::unique_ptr<Logger> log_;
    Logger* previous_ = nullptr;
};
