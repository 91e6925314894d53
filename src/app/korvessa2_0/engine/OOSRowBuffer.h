#pragma once
// One row of an out-of-sync record. Copies share one body; the guarded body
// owns a copy of the bytes, made from a RowBuffer.
#include <cstdint>

#include "app/korvessa2_0/engine/RowBuffer.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

class OOSRowBufferImp : public RWBodyBase {
public:
    virtual const char* getData() const = 0; // null for an empty row
    virtual int32_t getLength() const = 0;
    virtual uint8_t getFlag() const = 0;
};

// Owns exactly the row's bytes (none for a length of 0).
class OOSGuardedRowBufferImp : public OOSRowBufferImp {
public:
    explicit OOSGuardedRowBufferImp(const RowBuffer& row);
    ~OOSGuardedRowBufferImp() override;
    OOSGuardedRowBufferImp(const OOSGuardedRowBufferImp&) = delete;
    OOSGuardedRowBufferImp& operator=(const OOSGuardedRowBufferImp&) = delete;

    const char* getData() const override { return data_; }
    int32_t getLength() const override { return length_; }
    uint8_t getFlag() const override { return flag_; }

private:
    char* data_ = nullptr;
    int32_t length_ = 0;
    uint8_t flag_ = 1;
};

class OOSRowBuffer : public RWHandleBase {
public:
    // A guarded copy of the row.
    explicit OOSRowBuffer(const RowBuffer& row);
    explicit OOSRowBuffer(OOSRowBufferImp* body);
    OOSRowBuffer(const OOSRowBuffer& other);
    OOSRowBuffer& operator=(const OOSRowBuffer& other);
    ~OOSRowBuffer() override;

    const char* getData() const;
    int32_t getLength() const;
    uint8_t getFlag() const;

private:
    OOSRowBufferImp& imp() const;
};
