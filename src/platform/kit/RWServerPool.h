#pragma once

#include "platform/kit/RWRunnableServer.h"
#include "platform/kit/RWThreadAttribute.h"

// A fixed number of threads that run the enqueued runnables in order of
// arrival. start creates the threads; stop lets them finish the queue and end;
// join waits for them (also those added later). requestCancellation asks every running and queued task
// to leave at its next cancellation point.
class RWServerPool : public RWRunnableServer {
public:
    RWServerPool();
    static RWServerPool make(size_t threads, const RWThreadAttribute& attribute = RWThreadAttribute());
    // One more thread for a started pool that is not stopping; false when
    // none was added (not started, stopping, or the thread could not be made).
    // Threads added stay until the pool stops.
    bool addThread();

private:
    explicit RWServerPool(RWRunnableServerImp* body);
};
