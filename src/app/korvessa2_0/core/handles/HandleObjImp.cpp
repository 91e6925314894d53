/*
 * Stamps a handle object's times from the system clock: construction sets both times from one
 * reading, and touch moves only the last access time.
 */
#include "app/korvessa2_0/core/handles/HandleObjImp.h"

#include "app/korvessa2_0/core/handles/HandleValue.h"
#include "app/korvessa2_0/core/handles/SecondsClock.h"

HandleObjImp::HandleObjImp()
    : key_(0), handle_(kNoHandle), lastAccessTime_(systemSeconds()), creationTime_(lastAccessTime_.load())
{ }

HandleObjImp::~HandleObjImp() = default;

void HandleObjImp::dump()
{ }

int64_t HandleObjImp::touch()
{
    return touch(systemSeconds());
}

int64_t HandleObjImp::touch(int64_t now)
{
    lastAccessTime_.store(now);
    return now;
}
