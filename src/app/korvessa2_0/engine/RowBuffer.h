#pragma once
// A non-owning view of one row image (the agent's row format, moved as opaque
// bytes): data, length and the row's flag byte. The empty buffer is
// (no data, 0, 1). Copying copies the view, never the bytes.
#include <cstdint>

class OOSRowBuffer;

class RowBuffer {
public:
    RowBuffer() = default;
    RowBuffer(const char* data, int32_t length, uint8_t flag) : data_(data), length_(length), flag_(flag) { }
    // A view of the bytes an OOSRowBuffer holds; valid while that buffer lives.
    explicit RowBuffer(const OOSRowBuffer& row);
    virtual ~RowBuffer() = default;
    RowBuffer(const RowBuffer&) = default;
    RowBuffer& operator=(const RowBuffer&) = default;

    const char* getData() const { return data_; }
    int32_t getLength() const { return length_; }
    uint8_t getFlag() const { return flag_; }

private:
    const char* data_ = nullptr;
    int32_t length_ = 0;
    uint8_t flag_ = 1;
};
