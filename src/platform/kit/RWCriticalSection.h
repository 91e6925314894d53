#pragma once

#include "platform/kit/RWMutexLock.h"

// A short-held lock; on this platform the same as a mutex.
class RWCriticalSection : public RWMutexLock { };
