#include "app/korvessa2_0/compare/rowhash/RowBuffers.h"

#include <cassert>

void RowBuffersImp::nextBlock()
{
    // The rows of a block end exactly at its end: a row length that ran past
    // it would have handed out bytes of no row.
    assert(consumed_ == blockLength_);
    current_ = queue_.read();
    if (current_.isEOF()) {
        eof_ = true;
        blockLength_ = 0;
        consumed_ = 0;
        cursor_ = nullptr;
        wellFormedEnd_ = nullptr;
        lastWellFormed_ = false;
    } else {
        consumed_ = 0;
        blockLength_ = current_.getSize();
        cursor_ = current_.getData();
        wellFormedEnd_ = cursor_ + current_.getWellFormedBytes();
    }
}
