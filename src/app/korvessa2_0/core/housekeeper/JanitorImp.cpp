/*
 * Stores the functor and interval; lastRun, due and waiters start at zero.
 */
#include "app/korvessa2_0/core/housekeeper/JanitorImp.h"

JanitorImp::JanitorImp(const RWFunctor0& f, int32_t ticks) : functor(f), interval(ticks)
{ }
