/*
 * Reads the wall clock in whole seconds and serves as the default SecondsClock.
 */
#include "app/korvessa2_0/core/handles/SecondsClock.h"

#include <ctime>

int64_t systemSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}
