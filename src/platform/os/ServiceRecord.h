#pragma once

#include <string>

// What is registered for one service: the stand-in of a service control
// manager entry, kept as "Key=Value" lines in a record file.
struct ServiceRecord {
    std::string serviceName;
    std::string displayName;
    std::string description;
    // The command line that starts the service.
    std::string binaryPathName;
    bool autoStart = true;

    std::string toText() const;
    // False when a required key is missing.
    static bool parse(const std::string& text, ServiceRecord& record);
};
