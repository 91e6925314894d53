#pragma once
// The row cursor over one QBuffer: hands out the rows of the current block
// one by one and reads the next block when the current one is used up. A row
// is (data, length, 0); its bytes stay valid until the next call of next. At
// the end-of-stream block every call returns (null, 0, 1) without touching
// the queue again. lastRowWellFormed says whether the block's writer vouched
// for the image of the row next handed out last (see QBufferBase). Blocks are walked without checks: the reader checks the
// framing of agent blocks before it queues them, and sorted blocks are the
// server's own.
//
// A block is a sequence of rows, each a 4-byte big-endian length L followed
// by L bytes of row image.
#include <cstdint>

#include "app/korvessa2_0/engine/RowBuffer.h"
#include "app/korvessa2_0/compare/rowhash/QBuffer.h"
#include "app/korvessa2_0/compare/rowhash/QBufferBase.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

class RowBuffersImp : public RWBodyBase {
public:
    explicit RowBuffersImp(const QBuffer& queue) : queue_(queue) { }

    RowBuffer next()
    {
        if (uint32_t(consumed_) >= uint32_t(blockLength_) && !eof_)
            nextBlock();
        if (eof_)
            return RowBuffer(nullptr, 0, 1);
        const unsigned char* at = reinterpret_cast<const unsigned char*>(cursor_);
        const uint32_t length = uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
        const char* data = cursor_ + 4;
        lastWellFormed_ = cursor_ < wellFormedEnd_;
        cursor_ += 4 + length;
        consumed_ += int32_t(4 + length);
        return RowBuffer(data, int32_t(length), 0);
    }

    bool isEOF() const { return eof_; }
    bool lastRowWellFormed() const { return lastWellFormed_; }

private:
    void nextBlock();

    QBuffer queue_;
    QBufferBase current_;
    const char* cursor_ = nullptr;
    const char* wellFormedEnd_ = nullptr;
    bool lastWellFormed_ = false;
    int32_t blockLength_ = 0;
    int32_t consumed_ = 0;
    bool eof_ = false;
};

// Copies share one cursor; it is used by one thread at a time.
class RowBuffers : public RWHandleBase {
public:
    explicit RowBuffers(const QBuffer& queue) : RowBuffers(new RowBuffersImp(queue)) { }

    // The next row; blocks (servicing cancellation) while the queue is empty.
    RowBuffer next() { return imp_->next(); }
    bool isEOF() const { return imp_->isEOF(); }
    // The shared cursor itself, for a reader that steps it without the handle.
    RowBuffersImp& cursor() const { return *imp_; }

private:
    explicit RowBuffers(RowBuffersImp* body) : RWHandleBase(body), imp_(body) { }

    RowBuffersImp* imp_; // the body, kept to save a check per row
};
