#pragma once
// A block that owns its bytes, taken from page-aligned memory (BlockPages),
// never from the ordinary heap. A size of 0 takes nothing and leaves the data
// null; the end-of-stream block is HeapQBufferBase(0, true). Allocation
// failure throws std::bad_alloc and makes no block.
#include <cstdint>

#include "app/korvessa2_0/compare/rowhash/BlockPages.h"
#include "app/korvessa2_0/compare/rowhash/QBufferBase.h"

class HeapQBufferBaseImp : public QBufferBaseImp {
public:
    HeapQBufferBaseImp(const char* bytes, int32_t size, bool eof);
    HeapQBufferBaseImp(int32_t size, bool eof);
    ~HeapQBufferBaseImp() override;
    void setWellFormedBytes(int32_t bytes) { wellFormedBytes_ = bytes < 0 ? 0 : (bytes > size_ ? size_ : bytes); }
    HeapQBufferBaseImp(const HeapQBufferBaseImp&) = delete;
    HeapQBufferBaseImp& operator=(const HeapQBufferBaseImp&) = delete;

private:
    BlockPages::Pages pages_;
};

class HeapQBufferBase : public QBufferBase {
public:
    // A copy of size bytes from bytes.
    HeapQBufferBase(const char* bytes, int32_t size, bool eof);
    // Size bytes for the caller to fill (through getWritableData) before the
    // block is queued.
    HeapQBufferBase(int32_t size, bool eof);

    char* getWritableData() const { return imp().getData(); }
    // Vouches that the rows in the first bytes of the block are well formed;
    // set before the block is queued (see QBufferBase).
    void setWellFormedBytes(int32_t bytes) const { static_cast<HeapQBufferBaseImp&>(imp()).setWellFormedBytes(bytes); }
};
