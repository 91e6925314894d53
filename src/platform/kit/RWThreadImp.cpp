/*
 * Runs a function on a detached pthread whose body is reference counted. start adds a reference
 * for the thread. threadEntry waits while the thread is held, runs the body, then drops that
 * reference, deleting the body if it was the last. held_, guarded by stateMutex_, carries the
 * start policy between start, releaseInterrupt and the waiting thread.
 */
#include "platform/kit/RWThreadImp.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>

#include "platform/kit/RWxmsg.h"

RWThreadImp::RWThreadImp(std::function<void()> function, const RWThreadAttribute& attribute)
    : function_(std::move(function)), attribute_(attribute)
{ }

void RWThreadImp::run()
{
    if (function_)
        function_();
}

void* RWThreadImp::threadEntry(void* self)
{
    RWThreadImp* body = static_cast<RWThreadImp*>(self);
    // Waits before runHere, so a creator that started interrupted can store its handle first.
    body->waitForRelease();
    body->runHere();
    // The detached thread may outlive every handle; the last reference deletes the body.
    if (body->removeReference() == 0)
        delete body;
    return nullptr;
}

void RWThreadImp::waitForRelease()
{
    std::unique_lock<std::mutex> held(stateMutex_);
    // Waits in slices of RW_THR_WAIT_SLICE_MS; the loop also absorbs spurious wakeups.
    while (held_)
        stateChanged_.wait_for(held, std::chrono::milliseconds(RW_THR_WAIT_SLICE_MS));
}

void RWThreadImp::releaseInterrupt()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    held_ = false;
    stateChanged_.notify_all();
}

bool RWThreadImp::isInterrupted() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return held_;
}

void RWThreadImp::start()
{
    beginStart();
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        // Set before the thread exists, so the new thread never sees a stale false.
        held_ = attribute_.getStartPolicy() == RW_THR_START_INTERRUPTED;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = 0;
    // A size below PTHREAD_STACK_MIN is raised to it, since pthread_attr_setstacksize rejects
    // smaller sizes.
    if (attribute_.requestedStackCommitSize() != 0)
        rc = pthread_attr_setstacksize(
            &attr, std::max<size_t>(attribute_.requestedStackCommitSize(), static_cast<size_t>(PTHREAD_STACK_MIN)));
    // The thread holds its own reference to the body until it ends.
    addReference();
    pthread_t thread;
    if (rc == 0)
        rc = pthread_create(&thread, &attr, &RWThreadImp::threadEntry, this);
    pthread_attr_destroy(&attr);
    // The thread's reference is taken back, held_ cleared and the run marked ended before
    // throwing.
    if (rc != 0) {
        removeReference();
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            held_ = false;
        }
        markEnded();
        throw RWxmsg(std::string("Cannot start thread: ") + std::strerror(rc));
    }
}
