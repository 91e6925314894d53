#pragma once
// The interface between the server and the external sort library: the entry
// points, the callbacks the library calls, and the definition block through
// which the server describes one sort (or, at load, one compare function).
// Both sides compile this one header; the block uses the platform's natural
// sizes, so addresses are 8 bytes wide on a 64-bit build.

#include <cstddef>
#include <cstdint>

extern "C" {

// The record buffer: same fields, in the same order, as the company library's
// growable buffer. Records follow one another without padding, each a 2-byte
// host-order length and that many bytes of row image.
struct BigSortRecordBuffer {
    int32_t capacity;
    int32_t length;
    char* data;
    int32_t increment;
    int32_t reserve;
    int32_t cursor;
};

struct BigSortDefinition;

typedef int (*BigSortGetCallback)(BigSortDefinition* definition);
typedef int (*BigSortPutCallback)(BigSortDefinition* definition);
// (first record, second record, second record's length, first record's length, compare slot)
typedef int (*BigSortCompareFunction)(const void* first, const void* second, int secondLength, int firstLength,
                                      void* slot);
typedef int (*BigSortApiCallFailedCallback)(BigSortDefinition* definition, int code1, int code2, const char* text);
typedef void (*BigSortFileOpenErrorCallback)(void* context, const char* path);
typedef void (*BigSortErrorCallback)(BigSortDefinition* definition, int code, const char* text);
typedef void* (*BigSortAllocate)(void* context, size_t size);
typedef void (*BigSortFree)(void* context, void* address);

const int BIGSORT_MAX_DIRECTORIES = 100;

struct BigSortDefinition {
    int32_t reserved0;
    int32_t memoryMegabytes; // sort memory of the side
    int32_t directoryCount; // 0 to 100
    char* directories[BIGSORT_MAX_DIRECTORIES]; // temporary directories, owned by the block
    int32_t reserved1;
    int32_t version; // always 4
    void* compareSlot; // the server's compare-function slot
    BigSortRecordBuffer records;
    uint64_t recordCount; // records handed over by the get callback
    BigSortGetCallback get;
    BigSortPutCallback put;
    BigSortCompareFunction compare;
    BigSortApiCallFailedCallback apiCallFailed;
    BigSortFileOpenErrorCallback fileOpenError;
    BigSortErrorCallback error;
    BigSortAllocate allocate;
    BigSortFree release;
};

// Entry points. Each returns non-zero on success, except BIGSORTCLEANUP (no
// result relied on) and BIGSORTSTATS (a text that stays the library's, or null).
typedef int (*BIGSORTINIT_t)(void);
typedef int (*BIGSORTEXEC_t)(BigSortDefinition* definition);
typedef int (*BIGSORTSUBMITUNSORTEDRECS_t)(BigSortDefinition* definition);
typedef int (*BIGSORTRETRIEVESORTEDRECS_t)(BigSortDefinition* definition);
typedef int (*BIGSORTCLEANUP_t)(BigSortDefinition* definition);
typedef const char* (*BIGSORTSTATS_t)(BigSortDefinition* definition);
typedef int (*BIGSORTDECLARECOMPARE_t)(const char* slotName, BigSortDefinition* declaration);
typedef int (*BIGSORTDEFINECOMPARE_t)(const char* slotName, BigSortDefinition* definition);

} // extern "C"
