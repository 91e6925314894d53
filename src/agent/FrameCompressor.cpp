#include "agent/FrameCompressor.h"

#include <cstring>

#include "qvlib/qvnet/ipclong.h"

namespace {

// Raw deflate with a 32 KB window, as on the connection. Row-hash blocks are
// largely random hash bytes: level 1 with the largest hash table compresses
// them about a fifth faster than level 2, and a little smaller.
const int kLevel = 1;
const int kWindowBits = -15;
const int kMemLevel = 9;

} // namespace

FrameCompressor::FrameCompressor()
{
    memset(&stream_, 0, sizeof stream_);
    ready_ = deflateInit2(&stream_, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
}

FrameCompressor::~FrameCompressor()
{
    if (ready_)
        deflateEnd(&stream_);
}

// Deflates data into out from *at, growing out as needed.
bool FrameCompressor::deflateInto(const void* data, size_t length, int flush, FrameBytes& out, size_t* at)
{
    stream_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream_.avail_in = uInt(length);
    for (;;) {
        size_t room = out.size() - *at;
        if (room < 64) {
            out.resize(out.size() + out.size() / 2 + 4096);
            room = out.size() - *at;
        }
        stream_.next_out = out.data() + *at;
        stream_.avail_out = uInt(room);
        int rc = deflate(&stream_, flush);
        *at += room - stream_.avail_out;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return false;
        // Done once all input is taken and, for a flush, the output did not
        // fill the room (zlib's sign that the flush is complete).
        if (stream_.avail_in == 0 && (flush == Z_NO_FLUSH || stream_.avail_out != 0))
            return true;
    }
}

bool FrameCompressor::build(const std::string& text, const void* payload, size_t payloadLength, FrameBytes& out,
                            std::string* error)
{
    const size_t messageLength = text.size() + 1 + payloadLength;
    if (!ready_ || messageLength > size_t(IPC_MAX_FRAME_LENGTH - IPCLONG_HEADER_LENGTH)) {
        *error = ready_ ? "reply too long" : "the compressor could not be set up";
        return false;
    }
    const size_t start = out.size();
    const size_t header = 4 + IPCLONG_HEADER_LENGTH;
    // Room for a typical frame up front: a growing vector keeps its capacity.
    out.resize(start + header + deflateBound(&stream_, uLong(messageLength)));
    size_t at = start + header;
    deflateReset(&stream_);
    const bool ok = deflateInto(text.c_str(), text.size() + 1, Z_NO_FLUSH, out, &at) &&
                    (payloadLength == 0 || deflateInto(payload, payloadLength, Z_NO_FLUSH, out, &at)) &&
                    deflateInto(nullptr, 0, Z_FULL_FLUSH, out, &at);
    if (!ok || at - start - 4 > size_t(IPC_MAX_FRAME_LENGTH)) {
        out.resize(start);
        *error = stream_.msg ? stream_.msg : "compression failed";
        return false;
    }
    IPCLONG_putCompressedHead(out.data() + start, int32_t(at - start - header), int32_t(messageLength));
    out.resize(at);
    return true;
}
