#include "app/korvessa2_0/agent/channel/QVIpcImp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/korvessa2_0/agent/channel/QVMgr.h"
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
        IPCLONG_init(&conn_);
        initialised_ = true;
    }
    IPC_HANDLE& h = conn_.connection;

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
        return 3;
    }

    if (!IPCLONG_open(&conn_))
        return h.socketErrorCode == WSAEADDRINUSE ? 2 : 1;
    open_ = true;
    return 0;
}

bool QVIpcImp::send(const void* data, int32_t length)
{
    return IPCLONG_write(&conn_, data, length) == 1;
}

bool QVIpcImp::receive(int32_t timeout)
{
    // A failed read may have moved the buffer the last message pointed into.
    hasReply_ = false;
    if (IPCLONG_read(&conn_, timeout) != 1)
        return false;
    hasReply_ = conn_.message.length >= 1;
    return true;
}
