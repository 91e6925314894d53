#pragma once
// One block of row images on its way through a QBuffer: shared and immutable
// once queued, with an end-of-stream mark. Copies of the handle share the
// block; its bytes go with the last copy. A default block (no data, size 0,
// not the end) is the target of a read.
//
// A block may carry how many of its leading bytes hold rows whose images its
// writer found well formed (RowComparator::wellFormed) before queueing it, so
// that the merge need not check them again; 0 (the default) vouches for none.
#include <cstdint>

#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

class QBufferBaseImp : public RWBodyBase {
public:
    QBufferBaseImp() = default;
    QBufferBaseImp(char* data, int32_t size, bool eof) : data_(data), size_(size), eof_(eof) { }

    char* getData() const { return data_; }
    int32_t getSize() const { return size_; }
    bool isEOF() const { return eof_; }
    int32_t getWellFormedBytes() const { return wellFormedBytes_; }

protected:
    char* data_ = nullptr;
    int32_t size_ = 0;
    bool eof_ = false;
    int32_t wellFormedBytes_ = 0;
};

class QBufferBase : public RWHandleBase {
public:
    // The empty block.
    QBufferBase();
    explicit QBufferBase(QBufferBaseImp* body);

    const char* getData() const { return imp().getData(); }
    int32_t getSize() const { return imp().getSize(); }
    bool isEOF() const { return imp().isEOF(); }
    int32_t getWellFormedBytes() const { return imp().getWellFormedBytes(); }

protected:
    QBufferBaseImp& imp() const { return static_cast<QBufferBaseImp&>(body()); }
};
