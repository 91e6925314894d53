// Builds whole compressed wire frames for one agent connection away from the
// thread that sends them: 4-byte frame length, the compressed flag, the
// message length, then the message as raw deflate ending in a full flush.
//
// Each frame is compressed from a reset stream. The connection's peer keeps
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
    FrameCompressor();
    ~FrameCompressor();
    FrameCompressor(const FrameCompressor&) = delete;
    FrameCompressor& operator=(const FrameCompressor&) = delete;

    // Appends to out one frame carrying text, its NUL, then payload. False
    // (out unchanged) with error set when the stream fails.
    bool build(const std::string& text, const void* payload, size_t payloadLength, std::vector<unsigned char>& out,
               std::string* error);

private:
    bool deflateInto(const void* data, size_t length, int flush, std::vector<unsigned char>& out, size_t* at);

    z_stream stream_;
    bool ready_ = false;
};
