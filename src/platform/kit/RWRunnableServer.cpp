/*
 * Forwards each server handle call to its RWRunnableServerImp body, which does the queueing and
 * stopping.
 */
#include "platform/kit/RWRunnableServer.h"

RWRunnableServer::RWRunnableServer() = default;

RWRunnableServer::RWRunnableServer(RWRunnableServerImp* body) : RWRunnable(body)
{ }

RWRunnableServerImp& RWRunnableServer::server() const
{
    // The cast holds because the only constructor that sets a body takes a RWRunnableServerImp.
    return static_cast<RWRunnableServerImp&>(runnable());
}

void RWRunnableServer::enqueue(const RWRunnable& task)
{
    server().enqueue(task);
}

void RWRunnableServer::stop()
{
    server().stop();
}

size_t RWRunnableServer::entries() const
{
    return server().entries();
}
