#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/korvessa2_0/core/log/Logger.h"

// Points the program-wide logger at a temporary file for the life of the
// object, so a test can read what was logged.
class LogCapture {
 public:
  LogCapture() {
    char pattern[] = "/tmp/korv-handles-log-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    path_ = pattern;
    log_ = new Logger(path_.c_str(), Logger::ToFile);
    previous_ = logger;
    logger = log_;
  }
  ~LogCapture() {
    logger = previous_;
    delete log_;
    unlink(path_.c_str());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string text() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
  size_t count(const std::string& part) const {
    const std::string all = text();
    size_t n = 0;
    for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) ++n;
    return n;
  }

 private:
  std::string path_;
  Logger* log_;
  Logger* previous_;
};
