#include "app/korvessa2_0/agent/channel/CheckDeflater.h"

#include <pthread.h>

#include <cstring>
#include <exception>

#include "platform/kit/RWTHRClosedException.h"
#include "qvlib/qvnet/ipclong.h"

CheckDeflater::CheckDeflater(const std::atomic<bool>& stopping) : stopping_(stopping)
{
    DYNBUF_init(&frames_, 64 * 1024, 0);
}

CheckDeflater::~CheckDeflater()
{
    stop();
    if (stream_.compress) {
        ZSTREAM_compressEnd(stream_.compress);
        ZSTREAM_free(stream_.compress);
    }
    DYNBUF_free(&frames_, 0);
}

bool CheckDeflater::start()
{
    if (thread_.isValid() || !frames_.data || !COMPUTL_init(&stream_, 1, 0))
        return false;
    // A stream that never packed a message writes an empty one differently
    // from one that did (an empty stored block instead of nothing).
    int64_t wire = 0;
    char error[200];
    if (!IPCLONG_packAppendOn(&stream_, 1, "", 0, &frames_, &wire, error, sizeof error))
        return false;
    frames_.length = 0;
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
    messages_ = messages;
    count_ = count;
    work_.write(count);
}

uint32_t CheckDeflater::waitPacked()
{
    uint32_t whole = 0;
    // Timed reads are no cancellation point: the slice's messages stay the
    // caller's until the thread is done with them.
    while (!done_.read(whole, 1000)) { }
    return whole;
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
            work_.read();
            uint32_t whole = 0;
            try {
                whole = packSlice();
            } catch (const std::exception&) {
                std::snprintf(errorText_, sizeof errorText_, "The check could not be packed");
            }
            done_.write(whole);
        }
    } catch (const RWTHRClosedException&) {
        // stopped
    }
}

uint32_t CheckDeflater::packSlice()
{
    frames_.length = 0;
    payloadBytes_ = 0;
    wireBytes_ = 0;
    const char* at = messages_;
    for (uint32_t i = 0; i < count_; ++i) {
        if (stopping_.load(std::memory_order_relaxed))
            return i;
        int32_t length = 0;
        std::memcpy(&length, at, sizeof length);
        at += sizeof length;
        int64_t wire = 0;
        if (!IPCLONG_packAppendOn(&stream_, 1, at, length, &frames_, &wire, errorText_, sizeof errorText_))
            return i;
        at += length;
        payloadBytes_ += length;
        wireBytes_ += wire;
    }
    return count_;
}
