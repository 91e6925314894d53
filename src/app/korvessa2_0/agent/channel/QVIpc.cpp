/*
 * Forwards every call of the QVIpc handle to its QVIpcImp body, so the handle keeps no state of
 * its own. The default constructor creates the body, and imp() reaches it through RWHandleBase's
 * body(). The copy constructor and assignment give the copy the same body, so settings made and
 * connections opened through one copy are seen through all.
 */
#include "app/korvessa2_0/agent/channel/QVIpc.h"

#include "app/korvessa2_0/agent/channel/QVIpcImp.h"

// Each default-constructed channel gets its own body, with no settings, not open and holding no
// reply.
QVIpc::QVIpc() : RWHandleBase(new QVIpcImp())
{ }
QVIpc::QVIpc(const QVIpc& other) : RWHandleBase(other)
{ }

QVIpc& QVIpc::operator=(const QVIpc& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVIpc::~QVIpc() = default;

// The cast holds because the only constructor that makes a body makes a QVIpcImp, and copies take
// theirs from another QVIpc.
QVIpcImp& QVIpc::imp() const
{
    return static_cast<QVIpcImp&>(body());
}

void QVIpc::setHost(const char* host)
{
    imp().setHost(host);
}
void QVIpc::setManagerPort(uint16_t port)
{
    imp().setManagerPort(port);
}
void QVIpc::setAgentPort(uint16_t port)
{
    imp().setAgentPort(port);
}
void QVIpc::setCompression(bool on)
{
    imp().setCompression(on);
}
void QVIpc::setClientMode(bool on)
{
    imp().setClientMode(on);
}
void QVIpc::setRequesterName(const char* name)
{
    imp().setRequesterName(name);
}
void QVIpc::setProgramName(const char* name)
{
    imp().setProgramName(name);
}
void QVIpc::setStartOptions(const char* options)
{
    imp().setStartOptions(options);
}
void QVIpc::setStartParams(const char* params)
{
    imp().setStartParams(params);
}
const char* QVIpc::getHost() const
{
    return imp().getHost();
}
uint16_t QVIpc::getManagerPort() const
{
    return imp().getManagerPort();
}
uint16_t QVIpc::getAgentPort() const
{
    return imp().getAgentPort();
}
// A connect through any copy opens the shared connection, and later calls through any copy answer
// 0 at once.
int QVIpc::connect(QVMgr& manager)
{
    return imp().connect(manager);
}
bool QVIpc::send(const void* data, int32_t length)
{
    return imp().send(data, length);
}
bool QVIpc::queue(const void* data, int32_t length)
{
    return imp().queue(data, length);
}
bool QVIpc::flush()
{
    return imp().flush();
}
int32_t QVIpc::reserveSendRoom(int32_t bytes)
{
    return imp().reserveSendRoom(bytes);
}
bool QVIpc::receive(int32_t timeout)
{
    return imp().receive(timeout);
}
bool QVIpc::packAppend(const void* data, int32_t length, DYNBUF* out, char* errorText, size_t errorRoom)
{
    return imp().packAppend(data, length, out, errorText, errorRoom);
}
bool QVIpc::hasReply() const
{
    return imp().hasReply();
}
const DYNBUF& QVIpc::reply() const
{
    return imp().reply();
}
int QVIpc::getErrorKind() const
{
    return imp().getErrorKind();
}
const char* QVIpc::getErrorText() const
{
    return imp().getErrorText();
}

std::string QVIpc::getWholeErrorText() const
{
    return imp().getWholeErrorText();
}
bool QVIpc::isCompressing() const
{
    return imp().isCompressing();
}

void QVIpc::countPacked(int32_t messages, int64_t payloadBytes, int64_t wireBytes)
{
    imp().countPacked(messages, payloadBytes, wireBytes);
}

int QVIpc::getSocket() const
{
    return imp().getSocket();
}
