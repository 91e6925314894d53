/*
 * Converts a ServiceRecord to and from "Key=Value" lines. toText writes every field plus fixed
 * ServiceType and ErrorControl lines; parse ignores those and any unknown key, and copies each
 * known value into the given record.
 */
#include "platform/os/ServiceRecord.h"

#include <sstream>

std::string ServiceRecord::toText() const
{
    std::string text;
    text += "ServiceName=" + serviceName + "\n";
    text += "DisplayName=" + displayName + "\n";
    text += "Description=" + description + "\n";
    text += "ServiceType=own-process\n";
    // parse turns any value other than "demand" back into autoStart true.
    text += std::string("StartType=") + (autoStart ? "auto" : "demand") + "\n";
    text += "ErrorControl=normal\n";
    text += "BinaryPathName=" + binaryPathName + "\n";
    return text;
}

bool ServiceRecord::parse(const std::string& text, ServiceRecord& record)
{
    std::istringstream lines(text);
    std::string line;
    bool haveName = false;
    while (std::getline(lines, line)) {
        // Dropping a trailing carriage return lets files with CRLF line ends parse the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first '=' splits the line, so "BinaryPathName=/bin/x --level=2" keeps "/bin/x
        // --level=2" as the value.
        const std::string::size_type equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "ServiceName") {
            record.serviceName = value;
            haveName = true;
        } else if (key == "DisplayName") {
            record.displayName = value;
        } else if (key == "Description") {
            record.description = value;
        } else if (key == "StartType") {
            record.autoStart = value != "demand";
        } else if (key == "BinaryPathName") {
            record.binaryPathName = value;
        }
    }
    // Only a ServiceName line is required, even one with an empty value; keys missing from the
    // text leave record's fields as they were.
    return haveName;
}
