#include "app/korvessa2_0/agent/channel/QVIpcImp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>

#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/core/server/ServingThreadLoan.h"
#include "qvlib/qvnet/wsacodes.h"

QVIpcImp::QVIpcImp() : emptyReply_(1)
{
    std::memset(&conn_, 0, sizeof conn_);
    emptyReply_.data[0] = '\0';
}

QVIpcImp::~QVIpcImp()
{
    if (initialised_)
        IPCLONG_release(&conn_);
    else if (open_)
        IPCLONG_close(&conn_);
    std::free(conn_.host);
    std::free(conn_.program);
    std::free(conn_.agentName);
    std::free(conn_.extraText);
    std::free(conn_.parameters);
}

void QVIpcImp::replaceText(char** field, const char* text)
{
    std::free(*field);
    *field = text ? strdup(text) : nullptr;
}

void QVIpcImp::setErrorText(const char* text)
{
    IPC_HANDLE& h = conn_.connection;
    std::snprintf(h.errorText, sizeof h.errorText, "%s", text);
}

int QVIpcImp::connect(QVMgr& manager)
{
    if (open_)
        return 0;
    // Once only: a repeated connect must not lose the buffers and streams of
    // the first one.
    if (!initialised_) {
        // Replies that arrive together are taken with one receive.
        conn_.readAhead = 1;
        IPCLONG_init(&conn_);
        initialised_ = true;
    }
    IPC_HANDLE& h = conn_.connection;
    // The manager's handshake and the agent's start may wait long on the peer.
    ServingThreadLoan loan;

    if (!manager.handshake()) {
        IPC_HANDLE failed;
        manager.getFailedExchange(&failed);
        h.errorKind = failed.errorKind;
        h.socketErrorCode = failed.socketErrorCode;
        failed.errorText[sizeof failed.errorText - 1] = '\0';
        // A reply that arrived but was refused leaves no socket error: the
        // manager object says what was wrong with it.
        setErrorText(failed.errorText[0] ? failed.errorText : manager.getErrorText().c_str());
        return 1;
    }

    std::string message;
    if (!manager.checkDbmsType(message)) {
        setErrorText(message.c_str()); // cut to the field: 99 characters and the NUL
        dbmsCheckMessage_ = message;
        return 3;
    }

    if (!IPCLONG_open(&conn_))
        return h.socketErrorCode == WSAEADDRINUSE ? 2 : 1;
    open_ = true;
    return 0;
}

std::string QVIpcImp::getWholeErrorText() const
{
    const char* field = conn_.connection.errorText;
    if (field[0] && dbmsCheckMessage_.compare(0, std::strlen(field), field) == 0)
        return dbmsCheckMessage_;
    return IPCLONG_errorText(&conn_);
}

bool QVIpcImp::send(const void* data, int32_t length)
{
    if (queued_.length > 0)
        return queue(data, length) && flush();
    return IPCLONG_write(&conn_, data, length) == 1;
}

bool QVIpcImp::queue(const void* data, int32_t length)
{
    IPC_HANDLE& h = conn_.connection;
    IPC_init_err(&h);
    conn_.ok = 0;
    if (!pack_msg(&conn_, data, length))
        return false;
    if (DYNBUF_append(&queued_, conn_.message.data, conn_.message.length) < 0) {
        setErrorText("No room to queue a message");
        h.errorKind = IPC_ERR_SOCKET;
        return false;
    }
    conn_.ok = 1;
    return true;
}

bool QVIpcImp::flush()
{
    if (queued_.length == 0)
        return true;
    IPC_HANDLE& h = conn_.connection;
    IPC_init_err(&h);
    conn_.ok = 0;
    IPC_write_TCP(&h, queued_.data, queued_.length);
    queued_.length = 0;
    if (h.errorKind != IPC_ERR_NONE || !h.connected) {
        if (h.errorText[0] == '\0')
            std::snprintf(h.errorText, sizeof h.errorText, "connection terminated (error %d)", h.errorKind);
        return false;
    }
    conn_.ok = 1;
    return true;
}

int32_t QVIpcImp::reserveSendRoom(int32_t bytes)
{
    const int s = conn_.connection.dataSocket;
    if (s < 0)
        return 0;
    int value = bytes;
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, &value, sizeof value);
    // The kernel reports twice what it grants to the data: the other half
    // covers its own bookkeeping.
    socklen_t length = sizeof value;
    if (getsockopt(s, SOL_SOCKET, SO_SNDBUF, &value, &length) != 0)
        return 0;
    return value / 2;
}

bool QVIpcImp::receive(int32_t timeout)
{
    // A failed read may have moved the buffer the last message pointed into.
    hasReply_ = false;
    // Requests queued so far go out before their replies are awaited.
    if (!flush())
        return false;
    if (IPCLONG_read(&conn_, timeout) != 1)
        return false;
    hasReply_ = conn_.message.length >= 1;
    return true;
}

bool QVIpcImp::packAppend(const void* data, int32_t length, DYNBUF* out, char* errorText, size_t errorRoom)
{
    return IPCLONG_packAppend(&conn_, data, length, out, errorText, errorRoom) == 1;
}
