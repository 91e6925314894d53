/*
 * Forwards each QVMgr call to its shared QVMgrImp body and orders managers by address, so they can
 * serve as keys of ordered containers.
 */
#include "app/korvessa2_0/agent/channel/QVMgr.h"

#include "app/korvessa2_0/agent/channel/QVMgrImp.h"

// An empty host makes handshake answer false before any socket work.
QVMgr::QVMgr() : RWHandleBase(new QVMgrImp(std::string(), 0, std::string()))
{ }

QVMgr::QVMgr(const std::string& host, uint16_t port, const std::string& configuredDbmsType)
    : RWHandleBase(new QVMgrImp(host, port, configuredDbmsType))
{ }

QVMgr::QVMgr(const QVMgr& other) : RWHandleBase(other)
{ }

QVMgr& QVMgr::operator=(const QVMgr& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVMgr::~QVMgr() = default;

QVMgrImp& QVMgr::imp() const
{
    return static_cast<QVMgrImp&>(body());
}

bool QVMgr::handshake()
{
    return imp().handshake();
}
bool QVMgr::checkDbmsType(std::string& message)
{
    return imp().checkDbmsType(message);
}
std::string QVMgr::getHost() const
{
    return imp().getHost();
}
uint16_t QVMgr::getPort() const
{
    return imp().getPort();
}
std::string QVMgr::getDbmsType() const
{
    return imp().getDbmsType();
}
std::string QVMgr::getErrorText() const
{
    return imp().getErrorText();
}
int QVMgr::getState() const
{
    return imp().getState();
}
void QVMgr::getFailedExchange(IPC_HANDLE* target) const
{
    imp().getFailedExchange(target);
}

// Compares hosts first and looks at ports only when the hosts are equal: ("dbhost", 7809) sorts
// before ("dbhost", 7810), and ("alpha", 9000) before ("beta", 1000).
bool QVMgr::operator<(const QVMgr& other) const
{
    const QVMgrImp& a = imp();
    const QVMgrImp& b = other.imp();
    int byHost = a.getHost().compare(b.getHost());
    if (byHost != 0)
        return byHost < 0;
    return a.getPort() < b.getPort();
}
