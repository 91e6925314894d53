/*
 * Fills the map with the bytes carried by each connected TCP socket of this process: it walks
 * /proc/self/fd, keeps links naming a socket with an IPv4 or IPv6 peer, and reads TCP_INFO.
 * Entries are keyed by socket inode and only overwritten, never removed.
 */
#include "SocketBytes.h"

#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

void readSocketBytes(std::map<unsigned long, SocketBytes>& connections)
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        char target[64];
        // One byte is held back for the terminator written below.
        const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        target[length] = '\0';
        if (std::strncmp(target, "socket:[", 8) != 0)
            continue;
        const int fd = std::atoi(entry->d_name);
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        // Unconnected or listening sockets have no peer, so they are skipped here.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
            continue;
        if (peer.ss_family != AF_INET && peer.ss_family != AF_INET6)
            continue;
        tcp_info info{};
        socklen_t infoSize = sizeof info;
        if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoSize) != 0)
            continue;
        // "socket:[12345]" gives key 12345; strtoul stops at the closing bracket.
        SocketBytes& bytes = connections[std::strtoul(target + 8, nullptr, 10)];
        bytes.received = info.tcpi_bytes_received;
        bytes.sent = info.tcpi_bytes_acked;
    }
    closedir(dir);
}
