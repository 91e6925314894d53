#pragma once
// A thread with a deflate stream of its own that packs a slice of a check
// sender's group beside it. The stream has the connection's settings and is
// always at a message boundary (it packed one message before its first
// slice, and every message ends with a full flush), so each message's frame
// holds the same bytes as on the connection's own stream: the sender writes
// the slices' frames in message order and the peer's one inflate stream
// reads them as if one stream had packed them all.
//
//   deflater.pack(messages, count);        // length-prefixed, kept until done
//   uint32_t whole = deflater.waitPacked(); // frames() holds that many frames
#include <atomic>
#include <cstdint>

#include "app/korvessa/computl.h"
#include "platform/kit/RWTPCValQueue.h"
#include "platform/kit/RWThreadFunction.h"
#include "qvlib/qvstd/dynbuf.h"

class CheckDeflater {
public:
    // Packing ends early once *stopping is set.
    explicit CheckDeflater(const std::atomic<bool>& stopping);
    ~CheckDeflater();
    CheckDeflater(const CheckDeflater&) = delete;
    CheckDeflater& operator=(const CheckDeflater&) = delete;

    // Makes the stream and starts the thread; false when either failed.
    bool start();
    // Packs count messages, each as its length (native int32) and bytes.
    void pack(const char* messages, uint32_t count);
    // Waits (not a cancellation point) until the slice is done; the number
    // of messages packed whole from its first: fewer than count when the
    // next one could not be packed (getErrorText) or packing was stopped.
    uint32_t waitPacked();
    DYNBUF& frames() { return frames_; }
    int64_t getPayloadBytes() const { return payloadBytes_; }
    int64_t getWireBytes() const { return wireBytes_; }
    const char* getErrorText() const { return errorText_; }
    // Joins the thread; no slice may be in hand.
    void stop();

private:
    void run();
    uint32_t packSlice();

    const std::atomic<bool>& stopping_;
    COMPUTL_CTX stream_{};
    RWThreadFunction thread_;
    RWTPCValQueue<uint32_t> work_; // a slice's count
    RWTPCValQueue<uint32_t> done_; // messages packed whole
    const char* messages_ = nullptr; // the slice handed over (set before work_)
    uint32_t count_ = 0;
    DYNBUF frames_{};
    int64_t payloadBytes_ = 0;
    int64_t wireBytes_ = 0;
    char errorText_[200] = "";
};
