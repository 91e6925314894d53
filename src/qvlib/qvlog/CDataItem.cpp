// Typed data items of messages and contexts.
#include "qvlib/qvlog/CDataItem.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "qvlib/qvstd/tdebug.h"

// Preconditions are asserted in debug builds; a release build returns 0 from
// a read that violates one and leaves the item unchanged on such a write.
#ifndef NDEBUG
#define CDI_CHECK(cond, text) ((cond) ? true : (TDEBUG_assert(text, __FILE__, __LINE__), false))
// An unconditional failure is asserted in debug builds and does nothing in release builds. Either
// way the caller goes on to return its fallback value.
#define CDI_FAIL(text) TDEBUG_assert(text, __FILE__, __LINE__)
#else
// In release builds only the condition is tested, so a refused read quietly returns 0 or null, and
// a refused write changes nothing.
#define CDI_CHECK(cond, text) (cond)
#define CDI_FAIL(text) ((void)0)
#endif

static const char kGE0[] = "value >= 0";
static const char kLE7F[] = "value <= 0x7FFFFFFF";
static const char kLEFF[] = "value <= 0xFFFFFFFF";
static const char kInt32Range[] = "value >= (int32_t)0x80000000 && value <= 0x7FFFFFFF";

// This is assigned before a narrower member is stored, so the rest of the value's bytes are zero.
// GetBoolean depends on that.
const CDataItem::Value CDataItem::zeroValue = {0};

CDataItem::CDataItem() : m_Owned(false), m_Type(Int32Type), m_Value(zeroValue)
{ }

// Only the pointer is kept. The item does not own the text, so the caller must keep it alive for
// as long as the item is used.
CDataItem::CDataItem(const char* text) : m_Owned(false), m_Type(StringType), m_Value(zeroValue)
{
    m_Value.str = text;
}

// m_Type is already StringType here, so the type check inside SetString passes.
CDataItem::CDataItem(const char* text, bool copy) : m_Owned(false), m_Type(StringType), m_Value(zeroValue)
{
    SetString(text, copy);
}

CDataItem::CDataItem(const unsigned char* text, bool copy) : CDataItem(reinterpret_cast<const char*>(text), copy)
{ }

CDataItem::CDataItem(const signed char* text, bool copy) : CDataItem(reinterpret_cast<const char*>(text), copy)
{ }

CDataItem::CDataItem(int32_t value) : m_Owned(false), m_Type(Int32Type), m_Value(zeroValue)
{
    m_Value.i32 = value;
}

CDataItem::CDataItem(uint32_t value) : m_Owned(false), m_Type(UInt32Type), m_Value(zeroValue)
{
    m_Value.u32 = value;
}

CDataItem::CDataItem(int64_t value) : m_Owned(false), m_Type(Int64Type), m_Value(zeroValue)
{
    m_Value.u64 = static_cast<uint64_t>(value);
}

CDataItem::CDataItem(uint64_t value) : m_Owned(false), m_Type(UInt64Type), m_Value(zeroValue)
{
    m_Value.u64 = value;
}

CDataItem::CDataItem(long long value) : CDataItem(static_cast<int64_t>(value))
{ }

CDataItem::CDataItem(unsigned long long value) : CDataItem(static_cast<uint64_t>(value))
{ }

CDataItem::CDataItem(bool value) : m_Owned(false), m_Type(BoolType), m_Value(zeroValue)
{
    m_Value.b = value;
}

CDataItem::CDataItem(const DateTimeValue& value) : m_Owned(false), m_Type(DateTimeType), m_Value(zeroValue)
{
    m_Value.dt = value;
}

CDataItem::CDataItem(const qvTimeval& value) : m_Owned(false), m_Type(DateTimeType), m_Value(zeroValue)
{
    m_Value.dt.tv_sec = value.tv_sec;
    // Microseconds become nanoseconds; for example, 250 µs is stored as 250000 ns.
    m_Value.dt.tv_nsec = value.tv_usec * 1000;
}

CDataItem::CDataItem(const void* pointer) : m_Owned(false), m_Type(PointerType), m_Value(zeroValue)
{
    m_Value.ptr = const_cast<void*>(pointer);
}

CDataItem::CDataItem(CDataItemArray* array) : m_Owned(false), m_Type(ArrayType), m_Value(zeroValue)
{
    m_Value.arr = array;
}

// An owned string is duplicated, so each item frees only its own copy. If that copy fails, the new
// item holds null and owns nothing. Borrowed pointers are shared as they are.
CDataItem::CDataItem(const CDataItem& other) : m_Owned(false), m_Type(other.m_Type), m_Value(other.m_Value)
{
    if (other.m_Owned) {
        m_Value = zeroValue;
        copyText(other.m_Value.str);
    }
}

CDataItem& CDataItem::operator=(const CDataItem& other)
{
    // Without this check, release would free the string that copyText is about to read.
    if (this == &other)
        return *this;
    release();
    m_Type = other.m_Type;
    m_Value = other.m_Value;
    if (other.m_Owned) {
        m_Value = zeroValue;
        copyText(other.m_Value.str);
    }
    return *this;
}

CDataItem::~CDataItem()
{
    release();
}

void CDataItem::release()
{
    // Only text copied by copyText is freed. Borrowed strings, pointers and arrays are never freed
    // here.
    if (m_Owned) {
        std::free(const_cast<char*>(m_Value.str));
        m_Value.str = nullptr;
        m_Owned = false;
    }
}

void CDataItem::copyText(const char* text)
{
    // Null text or a failed malloc leaves a null, unowned string. Callers must release any
    // previous text first, because this overwrites the value.
    m_Value = zeroValue;
    if (text == nullptr) {
        m_Owned = false;
        return;
    }
    size_t n = std::strlen(text);
    char* p = static_cast<char*>(std::malloc(n + 1));
    if (p == nullptr) {
        m_Owned = false;
        return;
    }
    std::memcpy(p, text, n + 1);
    m_Value.str = p;
    m_Owned = true;
}

bool CDataItem::isIntegerKind() const
{
    return m_Type == Int32Type || m_Type == UInt32Type || m_Type == Int64Type || m_Type == UInt64Type;
}

const char* CDataItem::GetString() const
{
    if (!CDI_CHECK(m_Type == StringType, "m_Type == StringType"))
        return nullptr;
    return m_Value.str;
}

void CDataItem::SetString(const char* text)
{
    if (!CDI_CHECK(m_Type == StringType, "m_Type == StringType"))
        return;
    // Any owned text is freed first. The new pointer is borrowed, not copied.
    release();
    m_Value = zeroValue;
    m_Value.str = text;
}

void CDataItem::SetString(const char* text, bool copy)
{
    if (!copy) {
        SetString(text);
        return;
    }
    if (!CDI_CHECK(m_Type == StringType, "m_Type == StringType"))
        return;
    release();
    copyText(text);
}

void CDataItem::SetString(const unsigned char* text, bool copy)
{
    SetString(reinterpret_cast<const char*>(text), copy);
}

void CDataItem::SetString(const signed char* text, bool copy)
{
    SetString(reinterpret_cast<const char*>(text), copy);
}

// After a failed range check the result is 0. For example, UInt32Type 0x80000000 reads as 0, and
// true reads as -1.
int32_t CDataItem::GetInt32() const
{
    switch (m_Type) {
    case Int32Type:
        return m_Value.i32;
    case UInt32Type:
        return CDI_CHECK(m_Value.u32 <= 0x7FFFFFFFu, kLE7F) ? static_cast<int32_t>(m_Value.u32) : 0;
    case Int64Type: {
        int64_t v = static_cast<int64_t>(m_Value.u64);
        return CDI_CHECK(v >= INT32_MIN && v <= INT32_MAX, kInt32Range) ? static_cast<int32_t>(v) : 0;
    }
    case UInt64Type:
        return CDI_CHECK(m_Value.u64 <= 0x7FFFFFFFu, kLE7F) ? static_cast<int32_t>(m_Value.u64) : 0;
    case BoolType:
        return m_Value.b ? -1 : 0;
    default:
        CDI_FAIL("m_Type is an integer or boolean type");
        return 0;
    }
}

uint32_t CDataItem::GetUInt32() const
{
    switch (m_Type) {
    case Int32Type:
        return CDI_CHECK(m_Value.i32 >= 0, kGE0) ? static_cast<uint32_t>(m_Value.i32) : 0;
    case UInt32Type:
        return m_Value.u32;
    case Int64Type:
    case UInt64Type:
        // The top 32 bits must be zero for both 64-bit types, so an Int64Type -1 reads as 0.
        return CDI_CHECK((m_Value.u64 >> 32) == 0, kLEFF) ? static_cast<uint32_t>(m_Value.u64) : 0;
    case BoolType:
        return m_Value.b ? 0xFFFFFFFFu : 0;
    default:
        CDI_FAIL("m_Type is an integer or boolean type");
        return 0;
    }
}

int64_t CDataItem::GetInt64() const
{
    switch (m_Type) {
    case Int32Type:
        return m_Value.i32;
    case UInt32Type:
        return m_Value.u32;
    case Int64Type:
        return static_cast<int64_t>(m_Value.u64);
    case UInt64Type:
        // Values above the signed range come back as their two's complement.
        return static_cast<int64_t>(m_Value.u64);
    case BoolType:
        return m_Value.b ? -1 : 0;
    default:
        CDI_FAIL("m_Type is an integer or boolean type");
        return 0;
    }
}

uint64_t CDataItem::GetUInt64() const
{
    switch (m_Type) {
    case Int32Type:
        return CDI_CHECK(m_Value.i32 >= 0, kGE0) ? static_cast<uint64_t>(m_Value.i32) : 0;
    case UInt32Type:
        return m_Value.u32;
    case Int64Type:
        return CDI_CHECK(static_cast<int64_t>(m_Value.u64) >= 0, kGE0) ? m_Value.u64 : 0;
    case UInt64Type:
        return m_Value.u64;
    case BoolType:
        return m_Value.b ? ~static_cast<uint64_t>(0) : 0;
    default:
        CDI_FAIL("m_Type is an integer or boolean type");
        return 0;
    }
}

// The result ignores the type and is true when any byte of the value is nonzero. A non-null string
// or a time of {0, 1} both read as true.
bool CDataItem::GetBoolean() const
{
    unsigned char bytes[sizeof(m_Value)];
    std::memcpy(bytes, &m_Value, sizeof(bytes));
    for (unsigned char c : bytes)
        if (c != 0)
            return true;
    return false;
}

// One setter for the four integer types: each stored type takes the values it
// can hold, and a value outside them is refused with the check's text and
// leaves the item unchanged. 64-bit types share the u64 member.
template <class T> void CDataItem::setInteger(T value)
{
    static_assert(std::is_integral<T>::value && sizeof(T) >= 4, "a 32-bit or 64-bit integer");
    constexpr bool isSigned = std::is_signed<T>::value;
    constexpr bool isWide = sizeof(T) > 4;
    switch (m_Type) {
    case Int32Type: {
        bool fits = true;
        // For example, SetInt64(3000000000) on an Int32Type item is refused, while SetUInt32(5) is
        // stored.
        if constexpr (isSigned && isWide)
            fits = CDI_CHECK(value >= INT32_MIN && value <= INT32_MAX, kInt32Range);
        else if constexpr (!isSigned)
            fits = CDI_CHECK(value <= 0x7FFFFFFFu, kLE7F);
        if (fits) {
            m_Value = zeroValue;
            m_Value.i32 = static_cast<int32_t>(value);
        }
        break;
    }
    case UInt32Type: {
        bool fits = true;
        if constexpr (isSigned && !isWide)
            fits = CDI_CHECK(value >= 0, kGE0);
        else if constexpr (isSigned)
            fits = CDI_CHECK(value >= 0 && value <= 0xFFFFFFFFll, kLEFF);
        else if constexpr (isWide)
            fits = CDI_CHECK(value <= 0xFFFFFFFFu, kLEFF);
        if (fits) {
            m_Value = zeroValue;
            m_Value.u32 = static_cast<uint32_t>(value);
        }
        break;
    }
    case Int64Type:
        // Any value is taken. An unsigned value above the signed range keeps its bits, so
        // SetUInt64 with all bits set reads back as -1 through GetInt64.
        m_Value.u64 = isSigned ? static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
        break;
    case UInt64Type: {
        bool fits = true;
        if constexpr (isSigned)
            fits = CDI_CHECK(value >= 0, kGE0);
        if (fits)
            m_Value.u64 = static_cast<uint64_t>(value);
        break;
    }
    case BoolType:
        m_Value = zeroValue;
        // Any nonzero value is stored as true.
        m_Value.b = value != 0;
        break;
    default:
        CDI_FAIL("m_Type is an integer or boolean type");
        break;
    }
}

void CDataItem::SetInt32(int32_t value)
{
    setInteger(value);
}
void CDataItem::SetUInt32(uint32_t value)
{
    setInteger(value);
}
void CDataItem::SetInt64(int64_t value)
{
    setInteger(value);
}
void CDataItem::SetUInt64(uint64_t value)
{
    setInteger(value);
}

void CDataItem::SetBoolean(bool value)
{
    // True sets all bits of the integer types, so an Int32Type item reads back -1 through
    // GetInt32, and a UInt32Type item reads back 0xFFFFFFFF.
    switch (m_Type) {
    case Int32Type:
    case UInt32Type:
        m_Value = zeroValue;
        m_Value.u32 = value ? 0xFFFFFFFFu : 0;
        break;
    case Int64Type:
    case UInt64Type:
        m_Value.u64 = value ? ~static_cast<uint64_t>(0) : 0;
        break;
    case BoolType:
        m_Value = zeroValue;
        m_Value.b = value;
        break;
    default:
        CDI_FAIL("m_Type is an integer or boolean type");
        break;
    }
}

DateTimeValue CDataItem::GetDateTime() const
{
    // A non-time item gives {0, 0}.
    DateTimeValue v = {0, 0};
    if (CDI_CHECK(m_Type == DateTimeType, "m_Type == DateTimeType"))
        v = m_Value.dt;
    return v;
}

void CDataItem::GetDateTime(DateTimeValue& out) const
{
    out = GetDateTime();
}

void CDataItem::GetDateTime(qvTimeval& out) const
{
    DateTimeValue v = GetDateTime();
    out.tv_sec = v.tv_sec;
    // Nanoseconds are truncated to microseconds; for example, 1999 ns gives 1 µs.
    out.tv_usec = v.tv_nsec / 1000;
}

void CDataItem::SetDateTime(const DateTimeValue& value)
{
    if (CDI_CHECK(m_Type == DateTimeType, "m_Type == DateTimeType"))
        m_Value.dt = value;
}

void CDataItem::SetDateTime(const qvTimeval& value)
{
    if (CDI_CHECK(m_Type == DateTimeType, "m_Type == DateTimeType")) {
        m_Value.dt.tv_sec = value.tv_sec;
        m_Value.dt.tv_nsec = value.tv_usec * 1000;
    }
}

bool CDataItem::EqualsDateTime(const DateTimeValue& value) const
{
    if (!CDI_CHECK(m_Type == DateTimeType, "m_Type == DateTimeType"))
        return false;
    return m_Value.dt.tv_sec == value.tv_sec && m_Value.dt.tv_nsec == value.tv_nsec;
}

bool CDataItem::EqualsDateTime(const qvTimeval& value) const
{
    if (!CDI_CHECK(m_Type == DateTimeType, "m_Type == DateTimeType"))
        return false;
    // The comparison is made in nanoseconds, widened to 64 bits before multiplying. A stored value
    // with sub-microsecond nanoseconds therefore never equals any timeval.
    return m_Value.dt.tv_sec == value.tv_sec && static_cast<int64_t>(value.tv_usec) * 1000 == m_Value.dt.tv_nsec;
}

void* CDataItem::GetPointer() const
{
    // The ptr member is read for string and array items as well as pointer items.
    if (!CDI_CHECK(m_Type == StringType || m_Type == PointerType || m_Type == ArrayType,
                   "m_Type == StringType || m_Type == PointerType || m_Type == ArrayType"))
        return nullptr;
    return m_Value.ptr;
}

void CDataItem::SetPointer(const void* pointer)
{
    if (CDI_CHECK(m_Type == PointerType, "m_Type == PointerType")) {
        m_Value = zeroValue;
        m_Value.ptr = const_cast<void*>(pointer);
    }
}

CDataItemArray* CDataItem::GetArray() const
{
    if (!CDI_CHECK(m_Type == ArrayType, "m_Type == ArrayType"))
        return nullptr;
    return m_Value.arr;
}

void CDataItem::SetArray(CDataItemArray* array)
{
    // The array is only referenced. release never frees it, so its owner must keep it alive while
    // the item is used.
    if (CDI_CHECK(m_Type == ArrayType, "m_Type == ArrayType")) {
        m_Value = zeroValue;
        m_Value.arr = array;
    }
}
