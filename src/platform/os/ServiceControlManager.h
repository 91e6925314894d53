#pragma once

#include <string>

#include "platform/os/ServiceRecord.h"

// The service control stand-in: services are registered as a record file and
// a systemd unit file each, in one folder ($KORVESSA_SERVICE_DIR, by default
// /etc/korvessa/services). Service and display names compare without regard
// to case.
class ServiceControlManager {
public:
    enum class Outcome {
        Done,
        AccessDenied, // the folder or file may not be written
        InvalidServiceName, // empty, "." or "..", longer than 247, or with a character outside [A-Za-z0-9:_.@-]
        InvalidParameter, // display name or command line with a character they may not hold
        ServiceExists, // a service of that name is registered
        DisplayNameExists, // the display name is another service's name or display name
        NoSuchService,
        OtherError // see osError()
    };

    // The folder of the records.
    static std::string folder();

    // Opens the folder; forChange creates it when missing and requires write
    // access. False when it cannot be used.
    bool open(bool forChange);

    bool exists(const std::string& serviceName) const;
    Outcome create(const ServiceRecord& record);
    Outcome remove(const std::string& serviceName);
    // Reads a registered service's record.
    bool read(const std::string& serviceName, ServiceRecord& record) const;

    // The errno of the last OtherError (or AccessDenied).
    int osError() const { return osError_; }

    static bool isValidServiceName(const std::string& serviceName);

private:
    // The record file's name of a registered service (matched without case), or empty.
    std::string findRecordFile(const std::string& serviceName) const;
    std::string recordPath(const std::string& serviceName) const;
    std::string unitPath(const std::string& serviceName) const;
    Outcome failure(int error);

    std::string folder_;
    int osError_ = 0;
};
