#pragma once
// One TCP connection from the server to one agent, started through the agent
// manager on the agent's host.
//
// Calling order: the settings, then connect (repeatable until it answers 0;
// afterwards it answers 0 at once), then any number of send/receive pairs,
// one request frame out and one reply frame back per exchange (or several
// requests queued, then their replies in turn).
//
//   QVIpc channel;
//   channel.setHost("dbhost");
//   channel.setManagerPort(7809);
//   channel.setCompression(true);
//   channel.setClientMode(true);
//   channel.setRequesterName("KORVESSA");
//   channel.setProgramName("KORVAGT");
//   channel.setStartParams("korvessafile s1");
//   if (channel.connect(manager) == 0 && channel.send(data, length) && channel.receive(600000))
//       use(channel.reply());
//
// connect answers 0 (open), 1 (the manager's handshake failed, the START
// exchange failed or the agent could not be reached), 2 (the agent could not
// be reached because the address was in use: worth another try) or 3 (the
// manager reports another database kind than the manager object expects).
// The error kind and text tell why: those of the manager's failed exchange,
// of the framed connection, or the kind check's message.
//
// Copies share one body. No thread and no lock of its own: the agent
// connection that owns a channel serialises every use, except that one
// thread may pack and send (packAppend) while another receives. send and receive never
// throw; reply stays valid until the next receive.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kit/RWHandleBase.h"
#include "qvlib/qvstd/dynbuf.h"

class QVIpcImp;
class QVMgr;

class QVIpc : public RWHandleBase {
public:
    QVIpc();
    QVIpc(const QVIpc& other);
    QVIpc& operator=(const QVIpc& other);
    ~QVIpc() override;

    // Text settings are copied; null clears the setting.
    void setHost(const char* host);
    void setManagerPort(uint16_t port);
    // 0: the manager is asked to start the agent and names its port.
    void setAgentPort(uint16_t port);
    void setCompression(bool on);
    void setClientMode(bool on);
    // First field of the START request.
    void setRequesterName(const char* name);
    // The program the manager starts.
    void setProgramName(const char* name);
    // TAB-ended fields that stand before PARAMS in the START request.
    void setStartOptions(const char* options);
    // The PARAMS field of the START request: the agent's command line.
    void setStartParams(const char* params);

    // Null when unset.
    const char* getHost() const;
    uint16_t getManagerPort() const;
    // After a connect that answered 0: the port actually used.
    uint16_t getAgentPort() const;

    int connect(QVMgr& manager);
    bool send(const void* data, int32_t length);
    // Packs the message now and sends it with the next flush, send or
    // receive (each of which sends what is queued first, in one write), so
    // that requests that go out back to back cost one system call.
    bool queue(const void* data, int32_t length);
    // Sends the queued messages; false with the error kind and text set.
    bool flush();
    // Asks the kernel to hold at least bytes of unsent data for this
    // connection; the room it granted (0 when unknown).
    int32_t reserveSendRoom(int32_t bytes);
    // timeout in hundredths of a second. Whatever has arrived is read ahead:
    // replies that arrive together cost one receive.
    bool receive(int32_t timeout);
    // For a thread that alone sends on the open connection while another
    // thread receives (queue, send and flush are then not called): appends
    // the frame of one message, packed as queue packs it, to out; false with
    // the reason in errorText. Such a thread writes out with
    // IPC_send_socket on its own copy of the socket (getSocket).
    bool packAppend(const void* data, int32_t length, DYNBUF* out, char* errorText, size_t errorRoom);
    // Whether every message is deflated. Such a thread may also pack messages
    // on streams of its own (IPCLONG_packAppendOn) and count them here once
    // their frames are sent in order.
    bool isCompressing() const;
    void countPacked(int32_t messages, int64_t payloadBytes, int64_t wireBytes);
    // Whether the last successful receive got a message of at least one byte.
    bool hasReply() const;
    // The last message received; an empty text when there is none.
    const DYNBUF& reply() const;

    int getErrorKind() const;
    // The socket record's error text: a field of 100 bytes, cut to fit.
    const char* getErrorText() const;
    // The same error's whole text: a manager's refusal or a database-kind
    // message longer than the field is kept whole beside it.
    std::string getWholeErrorText() const;
    int getSocket() const;

private:
    QVIpcImp& imp() const;
};
