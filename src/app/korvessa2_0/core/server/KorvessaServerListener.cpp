// The listener task and the serving of accepted connections.
#include "app/korvessa2_0/core/server/KorvessaServer.h"

#include <cassert>
#include <sys/socket.h>

#include <string>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/server/RandomSeed.h"
#include "app/korvessa2_0/core/server/ServingLimits.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWRunnableSelf.h"
#include "platform/kit/RWThreadId.h"

// The server must be Started or Stopping. A second call after a successful start returns true
// without binding again. The task is stored under tasksLock_ before it is enqueued, so
// stopListener can find and join it.
bool KorvessaServer::startListener(int port)
{
    if (state_ != Started && state_ != Stopping)
        return false;
    {
        RWMutexLock::LockGuard guard(tasksLock_);
        if (listenerStarted_)
            return true;
    }
    Logger::log(logger, Logger::Info, 0, "Starting listener on %d", port);
    struct soap* soap = listenerService_.context();
    // A quick restart must not wait for the old connections' TIME_WAIT.
    soap->bind_flags = SO_REUSEADDR;
    // The last argument is the backlog of pending connections. On failure, soap_done releases the
    // context before returning false.
    listenSocket_ = soap_bind(soap, nullptr, port, 100);
    if (!soap_valid_socket(listenSocket_)) {
        soap_done(soap);
        Logger::log(logger, Logger::Error, 0, "Cannot bind to %d", port);
        return false;
    }
    RWRunnableFunction task = RWRunnableFunction::make([this] { listener(); });
    {
        RWMutexLock::LockGuard guard(tasksLock_);
        // listenerStarted_ is set only after the bind has succeeded, so a failed bind leaves the
        // listener free to be started again.
        listenerTask_ = task;
        listenerStarted_ = true;
    }
    pool_.enqueue(task);
    return true;
}

// listenerStop_ is set by stopListener on another thread, so it is read under listenerLock_.
bool KorvessaServer::stopRequested()
{
    RWMutexLock::LockGuard guard(listenerLock_);
    return listenerStop_;
}

void KorvessaServer::listener()
{
    // The flag is per thread, so each pool thread that runs the listener seeds once.
    seedRandomOnce();
    unsigned self = rwThreadId().hash();
    registerThread(self, "listener()");
    struct soap* soap = listenerService_.context();
    for (;;) {
        // The timeout is set again on each pass. It bounds how long accept blocks before the loop
        // checks cancellation and the stop flag.
        soap->accept_timeout = kAcceptTimeoutSeconds;
        SOAP_SOCKET socket = soap_accept(soap);
        rwServiceCancellation();
        // A socket accepted after the stop request is closed rather than served, so no connection
        // reaches the pool once stopping has begun.
        if (stopRequested()) {
            if (soap_valid_socket(socket))
                soap_closesocket(socket);
            break;
        }
        if (!soap_valid_socket(socket)) {
            // A time-out reports error number 0 and is not worth a line.
            if (soap->errnum != 0)
                if (logger)
                    logger->printSoapFault(soap);
            continue;
        }
        // serveConnection only queues the work, so the loop returns to accept at once.
        serveConnection(socket);
    }
    // The pool thread lives on after the loop, so its entry is set back to "idle()" rather than
    // removed.
    soap_done(soap);
    registerThread(self, "idle()");
}

// The order matters. The flag is set before the socket is shut down, so the woken accept sees the
// stop and breaks out instead of logging an error and looping. join then blocks until listener()
// returns.
void KorvessaServer::stopListener()
{
    RWRunnableFunction task;
    {
        RWMutexLock::LockGuard guard(tasksLock_);
        if (!listenerStarted_)
            return;
        task = listenerTask_;
    }
    {
        RWMutexLock::LockGuard guard(listenerLock_);
        listenerStop_ = true;
    }
    // Wakes the listener from its accept at once instead of at its next time-out.
    if (soap_valid_socket(listenSocket_))
        ::shutdown(listenSocket_, SHUT_RDWR);
    task.join();
}

void KorvessaServer::serveConnection(SOAP_SOCKET socket)
{
    // Connections that arrive while the server is not running, or after a stop request, are closed
    // unserved.
    if ((state_ != Started && state_ != Stopping) || stopRequested()) {
        soap_closesocket(socket);
        return;
    }
    // Once the pool's queue holds kMaxWaitingConnections entries, new connections are turned away
    // instead of piling up.
    if (pool_.entries() >= ServingLimits::kMaxWaitingConnections) {
        refuseConnection(socket);
        return;
    }
    // The acceptance time is taken here, so time spent waiting in the pool's queue counts against
    // the guard's first-byte limit.
    const int64_t acceptedMs = ServingGuard::nowMs();
    pool_.enqueue(RWRunnableFunction::make([this, socket, acceptedMs] { soap_serve(socket, acceptedMs); }));
}

// The socket is closed first and the refusal counted, but at most one log line goes out per 60000
// ms. For example, the first refusal logs 1. Refusals within the next minute are only counted. The
// first one after that minute logs their total and resets the count.
void KorvessaServer::refuseConnection(SOAP_SOCKET socket)
{
    soap_closesocket(socket);
    const int64_t now = ServingGuard::nowMs();
    long refused = 0;
    {
        RWMutexLock::LockGuard guard(refusedLock_);
        ++refusedConnections_;
        // refusedLoggedMs_ == 0 means nothing has been logged yet, so the first refusal always
        // logs.
        if (refusedLoggedMs_ != 0 && now - refusedLoggedMs_ < 60000)
            return;
        refused = refusedConnections_;
        refusedConnections_ = 0;
        refusedLoggedMs_ = now;
    }
    Logger::log(logger, Logger::Error, 0, "%u connections wait for a serving thread: %ld new connections closed",
                ServingLimits::kMaxWaitingConnections, refused);
}

// Each pool thread keeps one KorvessaThread for its lifetime, keyed by its thread-id hash. A new
// thread takes the element at --nextBinding_, so bindings go from higher indices down to 0.
KorvessaThread KorvessaServer::bindServingThread()
{
    unsigned hash = rwThreadId().hash();
    RWMutexLock::LockGuard guard(bindingLock_);
    auto found = boundThreads_.find(hash);
    if (found != boundThreads_.end())
        return found->second;
    // Each of the pool's threads binds once, so there is a serving thread left.
    assert(nextBinding_ > 0);
    KorvessaThread thread = servingThreads_.at(static_cast<size_t>(--nextBinding_));
    thread.bind(rwRunnable());
    boundThreads_.emplace(hash, thread);
    return thread;
}

// Only bound serving threads count, and false tells the caller not to call endLongWait. When long
// waits outnumber spare threads, the pool grows by one spare, up to kMaxSpareThreads, and only
// while Started and not stopping. For example, with 0 spares the first wait gives 1 > 0 and adds a
// thread; a second concurrent wait gives 2 > 1 and adds another.
bool KorvessaServer::beginLongWait()
{
    const unsigned hash = rwThreadId().hash();
    RWMutexLock::LockGuard guard(bindingLock_);
    if (boundThreads_.find(hash) == boundThreads_.end())
        return false;
    ++longWaits_;
    if (longWaits_ > spareThreads_ && spareThreads_ < ServingLimits::kMaxSpareThreads && state_ == Started &&
        !stopping_ && pool_.addThread()) {
        ++spareThreads_;
        Logger::log(logger, Logger::Info, 0,
                    "%d serving threads wait on agent managers: the serving pool has %d spare threads now", longWaits_,
                    spareThreads_);
    }
    return true;
}

// This must pair with a beginLongWait that returned true, or the count goes negative.
void KorvessaServer::endLongWait()
{
    RWMutexLock::LockGuard guard(bindingLock_);
    --longWaits_;
    assert(longWaits_ >= 0);
}

void KorvessaServer::soap_serve(SOAP_SOCKET socket, int64_t acceptedMs)
{
    seedRandomOnce();
    unsigned self = rwThreadId().hash();
    KorvessaThread thread = bindServingThread();
    registerThread(self, "soap_serve()");

    struct soap* soap = thread.service().context();
    // guards_ is indexed by the thread's index, so each reused SOAP context has its own guard.
    ServingGuard& guard = *guards_.at(static_cast<size_t>(thread.index()));
    // The header and fault left by this context's previous connection are cleared before the new
    // socket is attached.
    soap->header = nullptr;
    if (soap->fault)
        soap_default_SOAP_ENV__Fault(soap, soap->fault);
    soap->socket = socket;
    // Receives are timed by the guard; a client that does not take its
    // answer gives the thread back after the idle time.
    soap->recv_timeout = ServingLimits::kIdleSeconds;
    soap->send_timeout = ServingLimits::kIdleSeconds;
    // Keep-alive in both directions lets serve() answer several requests on one connection.
    soap_set_imode(soap, SOAP_IO_KEEPALIVE);
    soap_set_omode(soap, SOAP_IO_KEEPALIVE);
    // The socket is recorded before serving, so closeServingConnections can shut its read side
    // during a stop.
    openConnection(socket);
    guard.beginConnection(acceptedMs);
    // If serve() throws, the guard and the connection are still ended, so neither the gate count
    // nor the socket set is left stale.
    try {
        thread.service().serve();
    } catch (...) {
        guard.endConnection();
        endConnection(soap, socket);
        throw;
    }
    // This sends a fault for a request the runtime stopped reading without answering.
    guard.answerUnreadRequest();
    // The failure is read before guard.endConnection. That call resets the phase, and the phase
    // decides whether a runtime error is reported.
    const std::string failure = guard.failure();
    guard.endConnection();
    endConnection(soap, socket);
    if (!failure.empty())
        Logger::log(logger, Logger::Error, 0, "Request refused or failed: %s", failure.c_str());
}

// The socket is removed and closed under the same lock that closeServingConnections takes, so a
// stop never shuts down a descriptor that is already closed. The per-request data is then freed
// outside the lock.
void KorvessaServer::endConnection(struct soap* soap, SOAP_SOCKET socket)
{
    {
        RWMutexLock::LockGuard guard(connectionsLock_);
        openConnections_.erase(socket);
        soap_force_closesock(soap);
    }
    soap_destroy(soap);
    soap_end(soap);
    registerThread(rwThreadId().hash(), "idle()");
}

void KorvessaServer::openConnection(SOAP_SOCKET socket)
{
    RWMutexLock::LockGuard guard(connectionsLock_);
    openConnections_.insert(socket);
    // A connection accepted before the listener ended may reach its thread
    // only after the stop closed the others: it is closed the same way.
    if (connectionsClosed_)
        ::shutdown(socket, SHUT_RD);
}

// Setting connectionsClosed_ makes later openConnection calls shut their sockets too. SHUT_RD only
// ends pending reads, so answers already in progress can still be sent.
void KorvessaServer::closeServingConnections()
{
    RWMutexLock::LockGuard guard(connectionsLock_);
    connectionsClosed_ = true;
    for (SOAP_SOCKET socket : openConnections_)
        ::shutdown(socket, SHUT_RD);
}

void KorvessaServer::housekeeper()
{
    Logger::log(logger, Logger::Info, 0, "Starting housekeeper()");
    seedRandomOnce();
    unsigned self = rwThreadId().hash();
    registerThread(self, "housekeeper()");
    houseKeeper_.run();
    registerThread(self, "idle()");
}
