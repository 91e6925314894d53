#include "app/korvessa2_0/agent/channel/CheckDeflater.h"

#include <pthread.h>

#include <cassert>
#include <cstring>
#include <exception>

#include "platform/kit/RWTHRClosedException.h"
#include "qvlib/qvnet/ipclong.h"

CheckDeflater::CheckDeflater(const std::atomic<bool>& stopping) : stopping_(stopping)
{
    for (DYNBUF& frames : frames_)
        DYNBUF_init(&frames, 64 * 1024, 0);
}

CheckDeflater::~CheckDeflater()
{
    stop();
    if (stream_.compress) {
        ZSTREAM_compressEnd(stream_.compress);
        ZSTREAM_free(stream_.compress);
    }
    for (DYNBUF& frames : frames_)
        DYNBUF_free(&frames, 0);
}

bool CheckDeflater::start()
{
    for (const DYNBUF& frames : frames_) {
        if (!frames.data)
            return false;
    }
    if (thread_.isValid() || !COMPUTL_init(&stream_, 1, 0))
        return false;
    // A stream that never packed a message writes an empty one differently
    // from one that did (an empty stored block instead of nothing).
    int64_t wire = 0;
    char error[200];
    if (!IPCLONG_packAppendOn(&stream_, 1, "", 0, &frames_[0], &wire, error, sizeof error))
        return false;
    frames_[0].length = 0;
    try {
        thread_ = RWThreadFunction::make([this]() { run(); });
        thread_.start();
    } catch (const std::exception&) {
        thread_ = RWThreadFunction();
        return false;
    }
    return true;
}

void CheckDeflater::pack(const char* messages, uint32_t count)
{
    assert(hasRoom());
    ++inHand_;
    Slice slice;
    slice.messages = messages;
    slice.count = count;
    work_.write(slice);
}

CheckDeflater::Packed CheckDeflater::waitPacked()
{
    Packed packed;
    // Timed reads are no cancellation point: the slice's messages stay the
    // caller's until the thread is done with them.
    while (!done_.read(packed, 1000)) { }
    return packed;
}

void CheckDeflater::release()
{
    assert(inHand_ > 0);
    --inHand_;
}

void CheckDeflater::stop()
{
    if (!thread_.isValid())
        return;
    work_.close();
    thread_.join();
    thread_ = RWThreadFunction();
}

void CheckDeflater::run()
{
    pthread_setname_np(pthread_self(), "korv-checkpack");
    try {
        for (;;) {
            const Slice slice = work_.read();
            // Slices are taken and released in order, at most kSlices in
            // hand: this buffer's slice was released before this one came.
            DYNBUF& frames = frames_[packing_];
            packing_ = (packing_ + 1) % kSlices;
            Packed packed;
            try {
                packed = packSlice(slice, frames);
            } catch (const std::exception&) {
                // Nothing of the slice goes out.
                std::snprintf(errorText_, sizeof errorText_, "The check could not be packed");
                frames.length = 0;
                packed = Packed();
                packed.frames = &frames;
            }
            done_.write(packed);
        }
    } catch (const RWTHRClosedException&) {
        // stopped
    }
}

CheckDeflater::Packed CheckDeflater::packSlice(const Slice& slice, DYNBUF& frames)
{
    Packed packed;
    packed.frames = &frames;
    frames.length = 0;
    const char* at = slice.messages;
    for (uint32_t i = 0; i < slice.count; ++i) {
        if (stopping_.load(std::memory_order_relaxed))
            return packed;
        int32_t length = 0;
        std::memcpy(&length, at, sizeof length);
        at += sizeof length;
        int64_t wire = 0;
        const int32_t before = frames.length;
        if (!IPCLONG_packAppendOn(&stream_, 1, at, length, &frames, &wire, errorText_, sizeof errorText_)) {
            // Only the frames packed whole go out.
            frames.length = before;
            return packed;
        }
        at += length;
        packed.payloadBytes += length;
        packed.wireBytes += wire;
        packed.whole = i + 1;
    }
    return packed;
}
