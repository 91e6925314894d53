#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/korvessa2_0/agent/channel/DynBuf.h"
#include "platform/kit/RWBodyBase.h"
#include "qvlib/qvnet/ipclong.h"

class QVMgr;

// Body of QVIpc: the framed connection with its settings, and whether the
// channel is open and holds a reply. The framed connection's buffers and
// compression streams are made by the first connect and live until the body
// goes, so that a repeated connect reuses them.
class QVIpcImp : public RWBodyBase {
public:
    QVIpcImp();
    ~QVIpcImp() override;

    void setHost(const char* host) { replaceText(&conn_.host, host); }
    void setManagerPort(uint16_t port) { conn_.managerPort = port; }
    void setAgentPort(uint16_t port) { conn_.agentPort = port; }
    void setCompression(bool on) { conn_.compress = on ? 1 : 0; }
    void setClientMode(bool on) { conn_.keepHandlePort = on ? 1 : 0; }
    void setRequesterName(const char* name) { replaceText(&conn_.program, name); }
    void setProgramName(const char* name) { replaceText(&conn_.agentName, name); }
    void setStartOptions(const char* options) { replaceText(&conn_.extraText, options); }
    void setStartParams(const char* params) { replaceText(&conn_.parameters, params); }

    const char* getHost() const { return conn_.host; }
    uint16_t getManagerPort() const { return conn_.managerPort; }
    uint16_t getAgentPort() const { return conn_.agentPort; }

    int connect(QVMgr& manager);
    bool send(const void* data, int32_t length);
    bool queue(const void* data, int32_t length);
    bool flush();
    int32_t reserveSendRoom(int32_t bytes);
    bool receive(int32_t timeout);
    bool packAppend(const void* data, int32_t length, DYNBUF* out, char* errorText, size_t errorRoom);
    bool hasReply() const { return hasReply_; }
    const DYNBUF& reply() const { return hasReply_ ? conn_.message : emptyReply_; }

    int getErrorKind() const { return conn_.connection.errorKind; }
    const char* getErrorText() const { return conn_.connection.errorText; }
    std::string getWholeErrorText() const;
    int getSocket() const { return conn_.connection.dataSocket; }
    bool isCompressing() const { return conn_.compress != 0; }
    void countPacked(int32_t messages, int64_t payloadBytes, int64_t wireBytes)
    {
        IPCLONG_countPacked(&conn_, messages, payloadBytes, wireBytes);
    }

private:
    static void replaceText(char** field, const char* text);
    void setErrorText(const char* text);

    IPCLONG_CONN conn_;
    std::string dbmsCheckMessage_; // whole, while the error text holds its start
    bool open_ = false;
    bool hasReply_ = false;
    DynBuf emptyReply_;
    bool initialised_ = false;
    DynBuf queued_{64 * 1024}; // packed frames not yet sent
};
