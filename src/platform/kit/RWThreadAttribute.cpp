/*
 * Reports the stack size a new thread gets, asking pthreads for its default when none was set.
 */
#include "platform/kit/RWThreadAttribute.h"

#include <pthread.h>

size_t RWThreadAttribute::getStackCommitSize() const
{
    if (stackCommitSize_ != 0)
        return stackCommitSize_;
    // Stays 0 when a default attribute object cannot be initialized.
    size_t size = 0;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size;
}
