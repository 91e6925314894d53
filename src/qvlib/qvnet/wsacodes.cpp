// errno <-> socket error code table of the transport.
#include "qvlib/qvnet/wsacodes.h"

#include <cerrno>

namespace {

// One errno value and its socket code; the same table is searched in both directions.
struct Pair {
    int err;
    int wsa;
};

const Pair kPairs[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {EWOULDBLOCK, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEINPROGRESS},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

} // namespace

// EPIPE and ENOMEM are mapped before the table, one way only: WSAECONNRESET maps back to
// ECONNRESET and WSAENOBUFS to ENOBUFS.
int IPC_wsaFromErrno(int err)
{
    // A write to a connection the peer has reset fails with EPIPE here.
    if (err == EPIPE)
        return WSAECONNRESET;
    if (err == ENOMEM)
        return WSAENOBUFS;
    // The search stops at the first pair whose errno matches.
    for (const Pair& p : kPairs)
        if (p.err == err)
            return p.wsa;
    return err;
}

// Reverses kPairs with the same linear search, comparing socket codes instead of errno values.
int IPC_errnoFromWsa(int code)
{
    for (const Pair& p : kPairs)
        if (p.wsa == code)
            return p.err;
    return code;
}
