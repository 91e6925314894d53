// Builds whole wire frames for one agent connection away from the thread that
// sends them: 4-byte frame length, a flag, the message length, then the
// message. Deflated frames carry the compressed flag and raw deflate ending
// in a full flush; stored frames carry the stored flag and the message as it
// is, which the peer's reader takes beside compressed frames. Row-hash blocks
// are mostly random hash bytes: deflate saves about 3 of 5 bytes at about
// 300 ns of CPU per row, more than reading the row costs, so the agent
// stores them unless told to deflate (a slow network).
//
// Each deflated frame is compressed from a reset stream. The connection's peer keeps
// one inflate stream: a full flush ends every message at a byte boundary with
// nothing after it referring back, so frames built here may be sent between
// the connection's own messages, and several compressors may build frames of
// one connection in parallel.
//
// Contract: build allocates only while its output buffer grows to the largest
// frame seen; it neither locks nor logs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <zlib.h>

class FrameCompressor {
public:
    enum class Packing { Deflate, Store };

    explicit FrameCompressor(Packing packing = Packing::Deflate);
    ~FrameCompressor();
    FrameCompressor(const FrameCompressor&) = delete;
    FrameCompressor& operator=(const FrameCompressor&) = delete;

    // Appends to out one frame carrying text, its NUL, then payload. False
    // (out unchanged) with error set when the stream fails.
    bool build(const std::string& text, const void* payload, size_t payloadLength, std::vector<unsigned char>& out,
               std::string* error);

private:
    bool store(const std::string& text, const void* payload, size_t payloadLength, std::vector<unsigned char>& out);
    bool deflateInto(const void* data, size_t length, int flush, std::vector<unsigned char>& out, size_t* at);

    const Packing packing_;
    z_stream stream_;
    bool ready_ = false;
};
