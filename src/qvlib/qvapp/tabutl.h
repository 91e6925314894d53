// Table and column utilities: the growable array of fixed-size elements.
#ifndef QVLIB_QVAPP_TABUTL_H
#define QVLIB_QVAPP_TABUTL_H

#include <cstdint>

// Blocks never move, so element addresses stay valid until disposal.
struct TABUTL_array {
    uint32_t count;           // elements handed out
    uint32_t capacity;        // elements allocated
    uint32_t blockCount;
    void **blocks;            // the block table
    uint32_t stride;          // element size with its two low bits cleared, plus 4
    uint32_t perBlock;        // elements per block
};

TABUTL_array *TABUTL_arrayCreate(uint32_t elementSize, uint32_t initialCapacity, uint32_t perBlock);
int TABUTL_arrayAllocSize(TABUTL_array *array, uint32_t capacity);
void *TABUTL_arrayNewElement(TABUTL_array *array, uint32_t *index);
void *TABUTL_arrayGetElement(const TABUTL_array *array, uint32_t index);
uint32_t TABUTL_arrayGetElements(const TABUTL_array *array);
void TABUTL_arrayDispose(TABUTL_array *array);

#endif
