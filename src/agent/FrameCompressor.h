// Builds whole compressed wire frames for one agent connection away from the
// thread that sends them: 4-byte frame length, the compressed flag, the
// message length, then the message as raw deflate ending in a full flush.
// (Stored frames need no compressor: the stored flag's head, then the
// message as it is; see IPCLONG_putStoredHead.)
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
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <zlib.h>

#include "agent/HugePages.h"

// Leaves the bytes a vector grows by uninitialised: frames are written over
// at once, and zeroing a megabyte per block first costs as much as a copy.
// Made for huge pages, it maps blocks from hugepages::kMappedFrom up (see
// HugePages.h): for buffers that are written whole, not for ones that keep
// most of their capacity untouched.
template <class T> struct UninitialisedAllocator : std::allocator<T> {
    template <class U> struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    using is_always_equal = std::false_type;
    UninitialisedAllocator() = default;
    explicit UninitialisedAllocator(bool huge) : hugePages(huge) { }
    template <class U> UninitialisedAllocator(const UninitialisedAllocator<U>& other) : hugePages(other.hugePages) { }
    T* allocate(size_t n)
    {
        if (!mapped(n))
            return std::allocator<T>::allocate(n);
        if (void* p = hugepages::map(n * sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t n)
    {
        if (!mapped(n))
            std::allocator<T>::deallocate(p, n);
        else
            hugepages::unmap(p, n * sizeof(T));
    }
    template <class U> void construct(U* p) { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    bool mapped(size_t n) const { return hugePages && n * sizeof(T) >= hugepages::kMappedFrom; }
    template <class U> bool operator==(const UninitialisedAllocator<U>& other) const
    {
        return hugePages == other.hugePages;
    }
    template <class U> bool operator!=(const UninitialisedAllocator<U>& other) const { return !(*this == other); }
    bool hugePages = false;
};

// Wire frames one after another, length prefixes included.
using FrameBytes = std::vector<unsigned char, UninitialisedAllocator<unsigned char>>;

class FrameCompressor {
public:
    FrameCompressor();
    ~FrameCompressor();
    FrameCompressor(const FrameCompressor&) = delete;
    FrameCompressor& operator=(const FrameCompressor&) = delete;

    // Appends to out one frame carrying text, its NUL, then payload. False
    // (out unchanged) with error set when the stream fails.
    bool build(const std::string& text, const void* payload, size_t payloadLength, FrameBytes& out, std::string* error);

private:
    bool deflateInto(const void* data, size_t length, int flush, FrameBytes& out, size_t* at);

    z_stream stream_;
    bool ready_ = false;
};
