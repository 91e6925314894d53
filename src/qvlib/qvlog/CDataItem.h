// CDataItem: the small typed value of the message system. Every message
// argument and every context item is one. It holds one value of nine kinds,
// converts between the integer kinds with range rules, and either refers to a
// text or owns a copy of it.
#ifndef QVLIB_QVLOG_CDATAITEM_H
#define QVLIB_QVLOG_CDATAITEM_H

#include <cstdint>
#include <vector>

#include "qvlib/qvstd/timeutl.h"

enum DataItemType {
    StringType = 0,
    Int32Type = 1,
    UInt32Type = 2,
    Int64Type = 3,
    UInt64Type = 4,
    BoolType = 5,
    DateTimeType = 6,
    PointerType = 7,
    ArrayType = 8
};

// Seconds and nanoseconds of a DateTime item.
struct DateTimeValue {
    int32_t tv_sec;
    int32_t tv_nsec;
};

class CDataItem;
// The ordered list an array item refers to; never owned by the item.
typedef std::vector<CDataItem> CDataItemArray;

class CDataItem {
public:
    // An Int32 item of value 0 (the filler of argument arrays).
    CDataItem();
    // A text referred to: the caller keeps it alive.
    explicit CDataItem(const char* text);
    // A text copied when copy is true (the item owns the copy), else referred to.
    CDataItem(const char* text, bool copy);
    CDataItem(const unsigned char* text, bool copy);
    CDataItem(const signed char* text, bool copy);
    explicit CDataItem(int32_t value);
    explicit CDataItem(uint32_t value);
    explicit CDataItem(int64_t value);
    explicit CDataItem(uint64_t value);
    explicit CDataItem(long long value);
    explicit CDataItem(unsigned long long value);
    explicit CDataItem(bool value);
    // Seconds and nanoseconds.
    explicit CDataItem(const DateTimeValue& value);
    // Seconds and microseconds (nanoseconds = microseconds * 1000).
    explicit CDataItem(const qvTimeval& value);
    explicit CDataItem(const void* pointer);
    explicit CDataItem(CDataItemArray* array);
    CDataItem(const CDataItem& other);
    CDataItem& operator=(const CDataItem& other);
    virtual ~CDataItem();

    DataItemType GetType() const { return m_Type; }
    bool IsOwned() const { return m_Owned; }

    const char* GetString() const;
    void SetString(const char* text); // refer
    void SetString(const char* text, bool copy);
    void SetString(const unsigned char* text, bool copy);
    void SetString(const signed char* text, bool copy);

    int32_t GetInt32() const;
    uint32_t GetUInt32() const;
    int64_t GetInt64() const;
    uint64_t GetUInt64() const;
    bool GetBoolean() const;
    void SetInt32(int32_t value);
    void SetUInt32(uint32_t value);
    void SetInt64(int64_t value);
    void SetUInt64(uint64_t value);
    void SetBoolean(bool value);

    DateTimeValue GetDateTime() const;
    void GetDateTime(DateTimeValue& out) const;
    void GetDateTime(qvTimeval& out) const;
    void SetDateTime(const DateTimeValue& value);
    void SetDateTime(const qvTimeval& value);
    bool EqualsDateTime(const DateTimeValue& value) const;
    bool EqualsDateTime(const qvTimeval& value) const;

    void* GetPointer() const;
    void SetPointer(const void* pointer);

    CDataItemArray* GetArray() const;
    void SetArray(CDataItemArray* array);

    // The 64-bit view of the value.
    uint64_t UInt64Value() const { return m_Value.u64; }

private:
    union Value {
        uint64_t u64;
        DateTimeValue dt;
        int32_t i32;
        uint32_t u32;
        bool b;
        const char* str;
        void* ptr;
        CDataItemArray* arr;
    };
    static const Value zeroValue;
    template <class T> void setInteger(T value);

    void release();
    void copyText(const char* text);
    bool isIntegerKind() const;

    bool m_Owned;
    DataItemType m_Type;
    Value m_Value;
};

#endif
