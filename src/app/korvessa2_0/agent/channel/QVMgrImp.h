#pragma once
#include <cstdint>
#include <string>

#include "platform/kit/RWBodyBase.h"
#include "qvlib/qvnet/ipc.h"

// Body of QVMgr: the manager's address, the fields of the last reply that
// began with "OK\t", and the record of the last failure.
class QVMgrImp : public RWBodyBase {
public:
    // Only the low 24 bits of the agent's second version word are compared.
    static const uint32_t kRequiredVersion = 0x030019;
    static const int32_t kReplyCapacity = 1024;
    static const int32_t kTimeout = 6000; // hundredths of a second

    QVMgrImp(const std::string& host, uint16_t port, const std::string& configuredDbmsType);
    ~QVMgrImp() override;

    bool handshake();
    bool checkDbmsType(std::string& message);

    const std::string& getHost() const { return host_; }
    uint16_t getPort() const { return port_; }
    const std::string& getDbmsType() const { return dbmsType_; }
    std::string getErrorText() const { return errorText_; }
    int getState() const { return state_; }
    void getFailedExchange(IPC_HANDLE* target) const;

private:
    // Stores the fields of a reply that began with "OK\t"; text holds the
    // reply without the "OK\t", length bytes and room for one more.
    void readFields(char* text, int32_t length);
    // Empty when the version words are accepted, else the reason.
    std::string versionProblem() const;
    void setErrorText(const std::string& text);

    std::string host_;
    uint16_t port_;
    std::string field0_;
    std::string field1_;
    std::string dbmsType_;
    std::string field3_;
    std::string configuredDbmsType_;
    uint32_t versionWord2_ = 0;
    uint32_t versionWord1_ = 0;
    IPC_HANDLE failedExchange_;
    char errorText_[100] = "";
    int state_ = 0;
};
