/*
 * Implements out-of-sync records and their row buffers. A RowBuffer only views bytes, while
 * OOSGuardedRowBufferImp copies the viewed bytes into an array it owns, so an OOSRowBuffer stays
 * valid after the viewed memory goes. An OOSRec built from two RowBuffers keeps a guarded copy of
 * each plus its scalar fields, and each handle getter forwards to its body.
 */
#include "app/korvessa2_0/engine/OOSRec.h"

#include <cstring>

// Views the bytes without copying them.
RowBuffer::RowBuffer(const OOSRowBuffer& row) : data_(row.getData()), length_(row.getLength()), flag_(row.getFlag())
{ }

// A negative length is taken as 0; for example, -5 gives an empty row.
OOSGuardedRowBufferImp::OOSGuardedRowBufferImp(const RowBuffer& row)
    : length_(row.getLength() > 0 ? row.getLength() : 0), flag_(row.getFlag())
{
    // Both a positive length and non-null data are needed; null data with length 10 yields an
    // empty row that keeps the flag.
    if (length_ > 0 && row.getData()) {
        data_ = new char[size_t(length_)];
        std::memcpy(data_, row.getData(), size_t(length_));
    } else {
        length_ = 0; // no bytes: the copy is the empty row, keeping its flag
    }
}

OOSGuardedRowBufferImp::~OOSGuardedRowBufferImp()
{
    // delete[] of a null data_ (an empty row) does nothing.
    delete[] data_;
}

OOSRowBuffer::OOSRowBuffer(const RowBuffer& row) : RWHandleBase(new OOSGuardedRowBufferImp(row))
{ }
OOSRowBuffer::OOSRowBuffer(OOSRowBufferImp* body) : RWHandleBase(body)
{ }
OOSRowBuffer::OOSRowBuffer(const OOSRowBuffer& other) : RWHandleBase(other)
{ }
OOSRowBuffer& OOSRowBuffer::operator=(const OOSRowBuffer& other)
{
    RWHandleBase::operator=(other);
    return *this;
}
OOSRowBuffer::~OOSRowBuffer() = default;
OOSRowBufferImp& OOSRowBuffer::imp() const
{
    return static_cast<OOSRowBufferImp&>(body());
}
const char* OOSRowBuffer::getData() const
{
    return imp().getData();
}
int32_t OOSRowBuffer::getLength() const
{
    return imp().getLength();
}
uint8_t OOSRowBuffer::getFlag() const
{
    return imp().getFlag();
}

// source_ and target_ are built through OOSRowBuffer's RowBuffer constructor, so each takes its
// own guarded copy of the bytes.
OOSRecRowBufferImp::OOSRecRowBufferImp(int32_t optype, int32_t status, int32_t reserved, int64_t time,
                                       const RowBuffer& source, const RowBuffer& target, uint8_t flag)
    : time_(time), optype_(optype), status_(status), reserved_(reserved), source_(source), target_(target), flag_(flag)
{ }

OOSRec::OOSRec(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
               const RowBuffer& target, uint8_t flag)
    : RWHandleBase(new OOSRecRowBufferImp(optype, status, reserved, time, source, target, flag))
{ }
OOSRec::OOSRec(OOSRecImp* body) : RWHandleBase(body)
{ }
OOSRec::OOSRec(const OOSRec& other) : RWHandleBase(other)
{ }
OOSRec& OOSRec::operator=(const OOSRec& other)
{
    RWHandleBase::operator=(other);
    return *this;
}
OOSRec::~OOSRec() = default;
OOSRecImp& OOSRec::imp() const
{
    return static_cast<OOSRecImp&>(body());
}
OOSRowBytes OOSRecImp::getRowBytes(bool source) const
{
    // For OOSRecRowBufferImp the pointer read here points into the body of source_ or target_. The
    // record still holds that body after this local handle is gone.
    const OOSRowBuffer row = source ? getSourceRow() : getTargetRow();
    OOSRowBytes bytes;
    bytes.data = row.getData();
    bytes.length = row.getLength();
    return bytes;
}
OOSRowBytes OOSRec::getRowBytes(bool source) const
{
    return imp().getRowBytes(source);
}
OOSRowBuffer OOSRec::getSourceRow() const
{
    return imp().getSourceRow();
}
OOSRowBuffer OOSRec::getTargetRow() const
{
    return imp().getTargetRow();
}
int64_t OOSRec::getTime() const
{
    return imp().getTime();
}
int32_t OOSRec::getOptype() const
{
    return imp().getOptype();
}
int32_t OOSRec::getStatus() const
{
    return imp().getStatus();
}
int32_t OOSRec::getReserved() const
{
    return imp().getReserved();
}
uint8_t OOSRec::getFlag() const
{
    return imp().getFlag();
}

const char* optypeName(int32_t optype)
{
    switch (optype) {
    case 0:
        return "rows match";
    case 1:
        return "missing update";
    case 2:
        return "missing delete";
    case 3:
        return "missing insert";
    default:
        return "unknown optype";
    }
}

const char* optypeShortName(int32_t optype)
{
    static const char* const kShortNames[] = {"match", "update", "delete", "insert"};
    // Bounds-checked: any value outside 0 to 3 gives "unknown".
    return optype >= 0 && optype < 4 ? kShortNames[optype] : "unknown";
}
