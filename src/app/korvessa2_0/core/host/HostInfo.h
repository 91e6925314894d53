#pragma once
#include <string>

#include "app/korvessa2_0/core/singleton/ProcessWide.h"

// Facts about the server and its machine that the start-up banner and the
// reports print: host name, search path, working directory, listen port and
// the product texts.
class HostInfo : public ProcessWide<HostInfo> {
    friend class ProcessWide<HostInfo>;

public:
    // The process-wide record, created on the first call.
    static HostInfo* instance() { return create(); }

    void setPort(int port) { port_ = port; }
    void setProductName(const std::string& text) { productName_ = text; }
    void setVersion(const std::string& text) { version_ = text; }
    void setBuild(const std::string& text) { build_ = text; }
    void setLabel(const std::string& text) { label_ = text; }
    void setPlatform(const std::string& text) { platform_ = text; }
    void setNotice(const std::string& text) { notice_ = text; }

    int getPort() const { return port_; }
    std::string getHostName() const { return hostName_; }
    std::string getProductName() const { return productName_; }
    std::string getVersion() const { return version_; }
    std::string getBuild() const { return build_; }
    std::string getLabel() const { return label_; }
    std::string getPlatform() const { return platform_; }
    std::string getNotice() const { return notice_; }
    std::string getPath() const { return path_; }
    std::string getCurrentDirectory() const { return currentDirectory_; }

    // A description of the operating system (name, release, machine, version).
    std::string getOsVersion() const;

private:
    HostInfo();

    int port_ = 0;
    std::string hostName_;
    std::string productName_;
    std::string version_;
    std::string build_;
    std::string label_;
    std::string platform_;
    std::string notice_;
    std::string path_ = "NULL";
    std::string currentDirectory_ = "NULL";
};
