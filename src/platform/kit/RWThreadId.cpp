/*
 * Gives the calling thread's kernel id as an RWThreadId.
 */
#include "platform/kit/RWThreadId.h"

#include <unistd.h>

RWThreadId rwThreadId()
{
    // Asked once per thread and then cached.
    static thread_local pid_t self = gettid();
    return RWThreadId(self);
}
