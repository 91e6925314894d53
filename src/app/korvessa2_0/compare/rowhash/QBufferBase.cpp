#include "app/korvessa2_0/compare/rowhash/QBufferBase.h"

#include <cstring>

#include "app/korvessa2_0/compare/rowhash/HeapQBufferBase.h"

namespace {

// Every empty block shares one body, which holds a reference of its own and
// is never deleted: each read starts from an empty block, and that should
// cost no allocation.
QBufferBaseImp* sharedEmptyBody()
{
    static QBufferBaseImp* body = [] {
        QBufferBaseImp* made = new QBufferBaseImp();
        made->addReference();
        return made;
    }();
    return body;
}

} // namespace

QBufferBase::QBufferBase() : RWHandleBase(sharedEmptyBody())
{ }

QBufferBase::QBufferBase(QBufferBaseImp* body) : RWHandleBase(body)
{ }

HeapQBufferBaseImp::HeapQBufferBaseImp(int32_t size, bool eof) : QBufferBaseImp(nullptr, size > 0 ? size : 0, eof)
{
    if (size_ > 0) {
        pages_ = BlockPages::take(size_t(size_));
        data_ = pages_.data;
    }
}

HeapQBufferBaseImp::HeapQBufferBaseImp(const char* bytes, int32_t size, bool eof) : HeapQBufferBaseImp(size, eof)
{
    if (size_ > 0)
        std::memcpy(data_, bytes, size_t(size_));
}

HeapQBufferBaseImp::~HeapQBufferBaseImp()
{
    BlockPages::give(pages_);
}

HeapQBufferBase::HeapQBufferBase(const char* bytes, int32_t size, bool eof)
    : QBufferBase(new HeapQBufferBaseImp(bytes, size, eof))
{ }

HeapQBufferBase::HeapQBufferBase(int32_t size, bool eof) : QBufferBase(new HeapQBufferBaseImp(size, eof))
{ }
