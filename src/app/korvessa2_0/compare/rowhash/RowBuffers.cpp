#include "app/korvessa2_0/compare/rowhash/RowBuffers.h"

void RowBuffersImp::nextBlock()
{
    current_ = queue_.read();
    if (current_.isEOF()) {
        eof_ = true;
        blockLength_ = 0;
        consumed_ = 0;
        cursor_ = nullptr;
    } else {
        consumed_ = 0;
        blockLength_ = current_.getSize();
        cursor_ = current_.getData();
    }
}
