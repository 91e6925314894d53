/*
 * Seeds rand() with the current time the first time each thread calls seedRandomOnce, using a
 * thread-local flag; nextRandom returns rand().
 */
#include "app/korvessa2_0/core/server/RandomSeed.h"

#include <cstdlib>
#include <ctime>

#include "platform/kit/RWTThreadLocal.h"

namespace {
RWTThreadLocal<bool>& seededFlag()
{
    static RWTThreadLocal<bool> flag;
    return flag;
}
} // namespace

void seedRandomOnce()
{
    bool& seeded = seededFlag().getValue();
    if (seeded)
        return;
    srand(static_cast<unsigned>(time(nullptr)));
    seeded = true;
}

int nextRandom()
{
    return rand();
}
