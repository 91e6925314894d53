#include "FreePort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <random>

namespace {

// Whether port could be bound on loopback now; with port 0, the port the
// kernel chose is stored there.
bool bindable(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    socklen_t length = sizeof address;
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (bound)
        port = ntohs(address.sin_port);
    close(fd);
    return bound;
}

// The lowest port the kernel hands out for port 0 and outgoing connections.
int ephemeralLow()
{
    int low = 32768;
    int high = 60999;
    if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(range, "%d %d", &low, &high) != 2)
            low = 32768;
        std::fclose(range);
    }
    return low;
}

} // namespace

// A port taken from the kernel's ephemeral range can be handed to another
// process's outgoing connection between this call and the test binding it
// (tests run in parallel and connect a lot), so ports come from below that
// range, at random; only when there is no room below does the kernel choose.
int freePort()
{
    const int kLowest = 10000;
    const int below = ephemeralLow();
    if (below - kLowest >= 1000) {
        thread_local std::mt19937 pick(std::random_device{}() ^ unsigned(getpid()));
        std::uniform_int_distribution<int> ports(kLowest, below - 1);
        for (int attempt = 0; attempt < 64; ++attempt) {
            int port = ports(pick);
            if (bindable(port))
                return port;
        }
    }
    int port = 0;
    return bindable(port) ? port : -1;
}
