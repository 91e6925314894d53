#pragma once
#include <cstdint>

#include "qvlib/qvstd/dynbuf.h"

// A company-library byte buffer (DYNBUF) that owns its data area: the agent
// communication keeps request and reply buffers as members and hands them to
// the DYNBUF_* functions by address. Not copyable, so that exactly one owner
// frees the data area.
class DynBuf : public DYNBUF {
public:
    static const int32_t kDefaultCapacity = 2000;

    // An empty buffer with room for kDefaultCapacity bytes and no reserve.
    DynBuf() : DynBuf(kDefaultCapacity) { }
    explicit DynBuf(int32_t capacity);
    ~DynBuf();

    DynBuf(const DynBuf&) = delete;
    DynBuf& operator=(const DynBuf&) = delete;

    int32_t capacity() const { return DYNBUF::capacity; }

    // Discards the content and starts again empty with the given capacity when
    // it differs from the current one; otherwise does nothing.
    void resize(int32_t capacity);
};
