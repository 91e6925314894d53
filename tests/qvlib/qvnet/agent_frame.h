// The agent channel's frame as the loopback hosts of the tests read and write
// it: a 4-byte length, a kind byte ('C' deflated, 'U' plain), the message's
// 4-byte length and the message. Deflated frames of one direction share one
// raw inflate stream.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "loopback_peer.h"

// A plain frame carrying message, length field first.
inline std::string plainAgentFrame(const std::string& message)
{
    std::vector<unsigned char> head = be32(uint32_t(message.size() + 5));
    head.push_back('U');
    const std::vector<unsigned char> length = be32(uint32_t(message.size()));
    head.insert(head.end(), length.begin(), length.end());
    return std::string(head.begin(), head.end()) + message;
}

// The message of one frame (size >= 5 bytes after its length field): a
// deflated one inflated with the direction's stream. False when it does not
// inflate to its whole stated length.
inline bool agentFrameMessage(const unsigned char* frame, size_t size, z_stream& inflater, std::string* message)
{
    if (frame[0] != 0x43) {
        message->assign(reinterpret_cast<const char*>(frame + 5), size - 5);
        return true;
    }
    const uint32_t inner = readBe32(frame + 1);
    message->assign(inner, '\0');
    inflater.next_in = const_cast<unsigned char*>(frame + 5);
    inflater.avail_in = uInt(size - 5);
    inflater.next_out = reinterpret_cast<Bytef*>(&(*message)[0]);
    inflater.avail_out = uInt(inner);
    const int rc = inflate(&inflater, Z_SYNC_FLUSH);
    return (rc == Z_OK || rc == Z_STREAM_END) && inflater.avail_out == 0;
}
