#pragma once
// A thread with a deflate stream of its own that packs slices of a check
// sender's groups beside it. The stream has the connection's settings and is
// always at a message boundary (it packed one message before its first
// slice, and every message ends with a full flush), so each message's frame
// holds the same bytes as on the connection's own stream: the sender writes
// the slices' frames in message order and the peer's one inflate stream
// reads them as if one stream had packed them all.
//
// Up to kSlices slices may be in hand at once (handed over and not yet
// released), each packed into a buffer of its own, so that the thread packs
// the next slice while the sender writes the frames of the one before.
// Slices are packed and taken in the order they were handed over.
//
//   deflater.pack(messages, count);        // length-prefixed, kept until taken
//   CheckDeflater::Packed packed = deflater.waitPacked();
//   ...write packed.whole frames from *packed.frames...
//   deflater.release();
#include <atomic>
#include <cstdint>

#include "app/korvessa/computl.h"
#include "platform/kit/RWTPCValQueue.h"
#include "platform/kit/RWThreadFunction.h"
#include "qvlib/qvstd/dynbuf.h"

class CheckDeflater {
public:
    static const int kSlices = 2;

    // One slice's outcome: the number of messages packed whole from its
    // first (fewer than its count when the next one could not be packed or
    // packing was stopped) and their frames.
    struct Packed {
        uint32_t whole = 0;
        DYNBUF* frames = nullptr;
        int64_t payloadBytes = 0;
        int64_t wireBytes = 0;
    };

    // Packing ends early once *stopping is set.
    explicit CheckDeflater(const std::atomic<bool>& stopping);
    ~CheckDeflater();
    CheckDeflater(const CheckDeflater&) = delete;
    CheckDeflater& operator=(const CheckDeflater&) = delete;

    // Makes the stream and starts the thread; false when either failed.
    bool start();
    // Whether another slice may be handed over.
    bool hasRoom() const { return inHand_ < kSlices; }
    // Packs count messages, each as its length (native int32) and bytes;
    // they stay the caller's to keep until the slice is taken.
    void pack(const char* messages, uint32_t count);
    // Waits (not a cancellation point) until the oldest slice not yet taken
    // is done. Its frames stay valid until it is released.
    Packed waitPacked();
    // The oldest slice taken is done with: its buffer serves a later slice.
    void release();
    // Joins the thread; no slice may be in hand.
    void stop();

private:
    struct Slice {
        const char* messages = nullptr;
        uint32_t count = 0;
    };

    void run();
    Packed packSlice(const Slice& slice, DYNBUF& frames);

    const std::atomic<bool>& stopping_;
    COMPUTL_CTX stream_{};
    RWThreadFunction thread_;
    RWTPCValQueue<Slice> work_;
    RWTPCValQueue<Packed> done_;
    DYNBUF frames_[kSlices] = {};
    int inHand_ = 0; // the caller's: handed over and not yet released
    int packing_ = 0; // the thread's: the buffer of its next slice
    char errorText_[200] = ""; // the thread's
};
