#pragma once
// Bytes carried by this process's connected TCP sockets, from the kernel's
// per-connection counters (TCP_INFO), keyed by socket inode so that a closed
// connection keeps the last figures seen for it.
#include <cstdint>
#include <map>

struct SocketBytes {
    uint64_t received = 0;
    uint64_t sent = 0; // acknowledged by the peer
};

void readSocketBytes(std::map<unsigned long, SocketBytes>& connections);
