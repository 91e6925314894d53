// Character sets: the table of 78 character-set names the library uses as ids,
// and converters between byte-oriented character sets and UTF-16.
//
// Ids 0 to 77 index the name table; -1 is ICU's default converter, -2 the
// default converter with escape decoding (\xHH, \ooo, \uHHHH), and -3 the
// answer for a name that is not in the table.
//
// Every conversion reports through its optional status output: 0 success,
// 1001 invalid argument (missing buffer, capacity of 0 or less, length below
// -1), 1002 the output filled before the input was used up, 1003 a character
// had no mapping and was replaced, 1004 any other converter failure. A length
// of -1 means a terminated input.
//
// The name table and the converters may be used from several threads; a
// converter object itself belongs to one thread at a time, except the
// process-wide single-byte converter, whose reverse table is built once under
// its lock.
#ifndef QVLIB_QVULIB_ULIB_H
#define QVLIB_QVULIB_ULIB_H

#include <cstdint>

#include <unicode/ucnv.h>

#include "platform/kit/RWMutexLock.h"

enum {
    ULIB_STATUS_OK = 0,
    ULIB_STATUS_INVALID_ARGUMENT = 1001,
    ULIB_STATUS_OUTPUT_FULL = 1002,
    ULIB_STATUS_REPLACED = 1003,
    ULIB_STATUS_FAILED = 1004
};

enum {
    ULIB_CHARSET_DEFAULT = -1,
    ULIB_CHARSET_DEFAULT_ESCAPE = -2,
    ULIB_CHARSET_UNKNOWN = -3,
    ULIB_CHARSET_COUNT = 78
};

// A lock with a count of the callers currently inside it.
class ObjLock {
public:
    ObjLock() = default;
    virtual ~ObjLock() = default;
    ObjLock(const ObjLock&) = delete;
    ObjLock& operator=(const ObjLock&) = delete;
    void Enter();
    void Leave();
    int Entries() const { return m_entries; }

private:
    RWMutexLock m_lock;
    int m_entries = 0;
};

class CSConverterImpl {
public:
    virtual ~CSConverterImpl() = default;
    virtual int32_t MaxCharSize() = 0;
    virtual int32_t MinCharSize() = 0;
    virtual int32_t CodeUnitSize() = 0;
    // Bytes of a terminated string in the character set; 0 for null.
    virtual int32_t Length(const char* text) = 0;
    // Returns the UTF-16 units written.
    virtual int32_t ToUnicode(UChar* out, int32_t capacity, const char* in, int32_t length, int32_t* status) = 0;
    // Returns the bytes written.
    virtual int32_t FromUnicode(char* out, int32_t capacity, const UChar* in, int32_t units, int32_t* status) = 0;
};

// An ICU converter opened by the id's name (ICU's default converter for an id
// without a name).
class CSConverterICU : public CSConverterImpl {
public:
    // Null when ICU cannot open the converter.
    static CSConverterICU* Create(int id);
    ~CSConverterICU() override;
    int32_t MaxCharSize() override { return m_maxCharSize; }
    int32_t MinCharSize() override { return m_minCharSize; }
    int32_t CodeUnitSize() override { return m_minCharSize; }
    int32_t Length(const char* text) override;
    int32_t ToUnicode(UChar* out, int32_t capacity, const char* in, int32_t length, int32_t* status) override;
    int32_t FromUnicode(char* out, int32_t capacity, const UChar* in, int32_t units, int32_t* status) override;

private:
    explicit CSConverterICU(UConverter* converter);
    UConverter* m_converter;
    int32_t m_maxCharSize = 1;
    int32_t m_minCharSize = 1;
};

// A single-byte character set: byte to UTF-16 through a table (0 = no
// mapping), and back through a two-level reverse table built on first use.
class CSConverterSBCS : public CSConverterImpl {
public:
    // (byte, unit) pairs; bytes not listed have no mapping.
    struct Pair {
        unsigned char byte;
        UChar unit;
    };
    CSConverterSBCS(const Pair* pairs, int count);
    ~CSConverterSBCS() override;
    int32_t MaxCharSize() override { return 1; }
    int32_t MinCharSize() override { return 1; }
    int32_t CodeUnitSize() override { return 1; }
    int32_t Length(const char* text) override;
    int32_t ToUnicode(UChar* out, int32_t capacity, const char* in, int32_t length, int32_t* status) override;
    int32_t FromUnicode(char* out, int32_t capacity, const UChar* in, int32_t units, int32_t* status) override;

    // The process-wide converter of code page 1252, the fallback of every
    // CSConverter whose own implementation cannot be created.
    static CSConverterSBCS& ProcessWide();

private:
    void BuildReverse();
    UChar m_toUnicode[256];
    unsigned char* m_pages[256]; // by the unit's high byte; unmapped pages share m_emptyPage
    unsigned char m_emptyPage[256];
    bool m_reverseBuilt = false; // written once under m_lock
    ObjLock m_lock;
};

// The default converter followed by escape decoding on the way to UTF-16.
class CSConverterDefEscape : public CSConverterImpl {
public:
    CSConverterDefEscape();
    ~CSConverterDefEscape() override;
    int32_t MaxCharSize() override;
    int32_t MinCharSize() override;
    int32_t CodeUnitSize() override;
    int32_t Length(const char* text) override;
    int32_t ToUnicode(UChar* out, int32_t capacity, const char* in, int32_t length, int32_t* status) override;
    int32_t FromUnicode(char* out, int32_t capacity, const UChar* in, int32_t units, int32_t* status) override;

private:
    class CSConverter* m_inner;
};

// The handle callers hold: -2 gives the escape-decoding converter, any other id
// an ICU converter; when that cannot be created, the process-wide single-byte
// converter (which the handle never deletes).
class CSConverter {
public:
    explicit CSConverter(int id);
    virtual ~CSConverter();
    CSConverter(const CSConverter&) = delete;
    CSConverter& operator=(const CSConverter&) = delete;
    int32_t MaxCharSize() { return m_impl->MaxCharSize(); }
    int32_t MinCharSize() { return m_impl->MinCharSize(); }
    int32_t CodeUnitSize() { return m_impl->CodeUnitSize(); }
    int32_t Length(const char* text) { return m_impl->Length(text); }
    int32_t ToUnicode(UChar* out, int32_t capacity, const char* in, int32_t length, int32_t* status)
    {
        return m_impl->ToUnicode(out, capacity, in, length, status);
    }
    int32_t FromUnicode(char* out, int32_t capacity, const UChar* in, int32_t units, int32_t* status)
    {
        return m_impl->FromUnicode(out, capacity, in, units, status);
    }

private:
    CSConverterImpl* m_impl;
    bool m_owned;
};

// The name for ids 0 to 77, else null.
const char* ULIB_getCharsetName(int id);
// The id of the exactly equal name (case included); -3 for null or unknown.
int ULIB_getCharsetId(const char* name);
const char* ULIB_charsetIdToName(int id);
int ULIB_charsetNameToId(const char* name);
// The id of the platform's code page: 9 (windows-1252) here, where there is no
// ANSI code page.
int ULIB_getDefaultCharsetId();

int32_t ULIB_maxCharSize(int id);
int32_t ULIB_minCharSize(int id);
// UTF-16 buffers may sit at odd addresses: they are then used through an
// aligned copy.
int32_t ULIB_toUnicode(int id, void* out, int32_t capacity, const char* in, int32_t length, int32_t* status);
int32_t ULIB_fromUnicode(int id, char* out, int32_t capacity, const void* in, int32_t units, int32_t* status);
// From the id's character set to UTF-8, and back; capacities and results in
// bytes.
int32_t ULIB_toUtf8(int id, char* out, int32_t capacity, const char* in, int32_t length, int32_t* status);
int32_t ULIB_fromUtf8(int id, char* out, int32_t capacity, const char* in, int32_t length, int32_t* status);
void ULIB_fillUnits(void* out, UChar unit, int32_t count);

#endif
