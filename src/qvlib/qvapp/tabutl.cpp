// Table and column utilities (component qvapp.tabutl): the growable array.
#include "qvlib/qvapp/tabutl.h"

#include <cstring>

#include "qvlib/qvstd/memutl.h"
#include "qvlib/qvstd/tdebug.h"

#define TRACE_ENTRY(name)                                                                                              \
    if (TDEBUG_on(0x1000))                                                                                             \
    TDEBUG_traceString(__FILE__, __LINE__, name)

TABUTL_array* TABUTL_arrayCreate(uint32_t elementSize, uint32_t initialCapacity, uint32_t perBlock)
{
    TRACE_ENTRY("TABUTL_arrayCreate");
    TABUTL_array* a = static_cast<TABUTL_array*>(qvCalloc(sizeof(TABUTL_array)));
    if (a == nullptr)
        return nullptr;
    // The stride is the element size with its two low bits cleared, plus 4, so it is always larger
    // than the element size. For example, sizes 8, 10 and 11 all give a stride of 12.
    a->stride = (elementSize & ~3u) + 4;
    // A perBlock of 0 becomes 1, so each pass of the growth loop in TABUTL_arrayAllocSize adds at
    // least one element.
    a->perBlock = perBlock > 0 ? perBlock : 1;
    // The header came from qvCalloc, so count, capacity, blockCount and blocks start at zero or
    // null. If the first allocation fails, dispose frees any blocks made before the failure.
    if (!TABUTL_arrayAllocSize(a, initialCapacity)) {
        TABUTL_arrayDispose(a);
        return nullptr;
    }
    return a;
}

// Grows one block per pass until capacity reaches the request, and returns 1 at once when there is
// already room. A failure returns 0 and keeps every block made so far, with count, capacity and
// blockCount still matching each other.
int TABUTL_arrayAllocSize(TABUTL_array* array, uint32_t capacity)
{
    TRACE_ENTRY("TABUTL_arrayAllocSize");
    while (array->capacity < capacity) {
        uint64_t blockBytes = static_cast<uint64_t>(array->stride) * array->perBlock;
        uint64_t tableBytes = static_cast<uint64_t>(array->blockCount + 1) * sizeof(void*);
        // Both sizes must fit the int32_t size that qvRealloc and qvCalloc take.
        if (blockBytes > 0x7FFFFFFF || tableBytes > 0x7FFFFFFF)
            return 0;
        void** table = static_cast<void**>(qvRealloc(array->blocks, static_cast<int32_t>(tableBytes)));
        if (table == nullptr)
            return 0;
        // The enlarged table is stored before the block is allocated. A failed block allocation
        // then leaves the table owned by the array, with blockCount unchanged.
        array->blocks = table;
        void* block = qvCalloc(static_cast<int32_t>(blockBytes));
        if (block == nullptr)
            return 0;
        array->blocks[array->blockCount++] = block;
        // Capacity grows in whole blocks. With perBlock 8, a request for 10 adds two blocks,
        // giving capacity 16.
        array->capacity += array->perBlock;
    }
    return 1;
}

// Elements are never removed, so each new slot is fresh memory from qvCalloc and starts zeroed.
// The slot's index goes to *index when that pointer is given.
void* TABUTL_arrayNewElement(TABUTL_array* array, uint32_t* index)
{
    TRACE_ENTRY("TABUTL_arrayNewElement");
    if (!TABUTL_arrayAllocSize(array, array->count + 1))
        return nullptr;
    if (index != nullptr)
        *index = array->count;
    ++array->count;
    return TABUTL_arrayGetElement(array, array->count - 1);
}

void* TABUTL_arrayGetElement(const TABUTL_array* array, uint32_t index)
{
    TRACE_ENTRY("TABUTL_arrayGetElement");
    // Indexes are checked against count, not capacity, so slots that are allocated but not yet
    // handed out are not reachable.
    if (array == nullptr || index >= array->count)
        return nullptr;
    uint32_t block, offset;
    // With fewer than 20 blocks, the block is found by repeated subtraction instead of division.
    // For example, perBlock 8 and index 19 give block 2, offset 3.
    if (array->blockCount < 20) {
        block = 0;
        offset = index;
        while (offset >= array->perBlock) {
            offset -= array->perBlock;
            ++block;
        }
    } else {
        block = index / array->perBlock;
        offset = index % array->perBlock;
    }
    return static_cast<char*>(array->blocks[block]) + static_cast<size_t>(offset) * array->stride;
}

uint32_t TABUTL_arrayGetElements(const TABUTL_array* array)
{
    TRACE_ENTRY("TABUTL_arrayGetElements");
    return array == nullptr ? 0 : array->count;
}

void TABUTL_arrayDispose(TABUTL_array* array)
{
    TRACE_ENTRY("TABUTL_arrayDispose");
    if (array == nullptr)
        return;
    // Every element address becomes invalid here. A null array is accepted.
    for (uint32_t i = 0; i < array->blockCount; ++i)
        qvFree(array->blocks[i]);
    qvFree(array->blocks);
    qvFree(array);
}
