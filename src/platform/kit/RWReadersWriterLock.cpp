/*
 * Builds on std::shared_mutex. writer_ records the thread that holds the write lock, so release()
 * can choose between the exclusive and the shared unlock.
 */
#include "platform/kit/RWReadersWriterLock.h"

void RWReadersWriterLock::acquireRead()
{
    mutex_.lock_shared();
}

void RWReadersWriterLock::acquireWrite()
{
    mutex_.lock();
    writer_.store(std::this_thread::get_id());
}

void RWReadersWriterLock::release()
{
    // A thread that is not the recorded writer is taken to hold a read lock.
    if (writer_.load() == std::this_thread::get_id()) {
        writer_.store(std::thread::id());
        mutex_.unlock();
    } else {
        mutex_.unlock_shared();
    }
}
