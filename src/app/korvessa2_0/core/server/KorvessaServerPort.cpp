// The port the listener is actually bound to.
#include "app/korvessa2_0/core/server/KorvessaServer.h"

#include <netinet/in.h>
#include <sys/socket.h>

// getsockname reports the port actually bound, including one the kernel picked. The result is -1
// with no socket, on failure, or for a family other than IPv4 or IPv6.
int KorvessaServer::boundPort() const
{
    if (!soap_valid_socket(listenSocket_))
        return -1;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(listenSocket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return -1;
}
