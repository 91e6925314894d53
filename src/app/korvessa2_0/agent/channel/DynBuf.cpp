/*
 * Owns a DYNBUF, initialised at the given capacity and freed on destruction.
 */
#include "app/korvessa2_0/agent/channel/DynBuf.h"

#include <cstring>

DynBuf::DynBuf(int32_t capacity)
{
    std::memset(static_cast<DYNBUF*>(this), 0, sizeof(DYNBUF));
    DYNBUF_init(this, capacity, 0);
}

DynBuf::~DynBuf()
{
    DYNBUF_free(this, 0);
}

void DynBuf::resize(int32_t capacity)
{
    // An equal capacity keeps the buffer and its contents; any other capacity starts empty.
    if (capacity == DYNBUF::capacity)
        return;
    DYNBUF_free(this, 0);
    std::memset(static_cast<DYNBUF*>(this), 0, sizeof(DYNBUF));
    DYNBUF_init(this, capacity, 0);
}
