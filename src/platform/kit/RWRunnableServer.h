#pragma once

#include "platform/kit/RWRunnable.h"
#include "platform/kit/RWRunnableServerImp.h"

// Handle to a runnable server: it runs the runnables enqueued on it.
class RWRunnableServer : public RWRunnable {
public:
    RWRunnableServer();

    // Queues a runnable; it runs when a server thread is free.
    void enqueue(const RWRunnable& task);
    // Lets the server run what is queued so far and end; join waits for it.
    void stop();
    // Runnables waiting in the queue.
    size_t entries() const;

protected:
    explicit RWRunnableServer(RWRunnableServerImp* body);
    RWRunnableServerImp& server() const;
};
