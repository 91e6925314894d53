#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/core/server/KorvessaThread.h"
#include "app/korvessa2_0/core/server/QvService.h"
#include "app/korvessa2_0/core/server/RunnableInfo.h"
#include "app/korvessa2_0/core/server/ServingGate.h"
#include "app/korvessa2_0/core/server/ServingGuard.h"
#include "app/korvessa2_0/core/singleton/ProcessWide.h"
#include "platform/kit/RWCondition.h"
#include "platform/kit/RWMutexLock.h"
#include "platform/kit/RWRunnableFunction.h"
#include "platform/kit/RWServerPool.h"
#include "platform/kit/RWThreadAttribute.h"
#include "platform/kit/RWThreadFunction.h"

// The object that carries the web service: a pool of serving threads that runs
// the listener, one serving task per accepted connection and the housekeeper;
// a timer thread that keeps a cached clock; and the shutdown handshake between
// whoever asks the server to stop and the server main that waits for it.
class KorvessaServer : public ProcessWide<KorvessaServer> {
    friend class ProcessWide<KorvessaServer>;

public:
    // Kinds of thread, for stack sizes and priorities.
    enum ThreadKind { Worker = 0, Runner = 1, RowHashReader = 2, Sorter = 3, ConfirmOutOfSync = 4 };
    enum State { Created = 0, Started = 1, Stopping = 2 };

    static const int kHousekeeperTickSeconds = 240;
    static const int kAcceptTimeoutSeconds = 2;

    // The process-wide server, created on the first call.
    static KorvessaServer* instance(int poolSize) { return create(poolSize); }

    bool start();
    bool startHousekeeper();
    bool startListener(int port);
    // The port the listener is bound to (the one chosen by the system when
    // asked for port 0); -1 while there is no listener.
    int boundPort() const;
    void shutdown(bool noWait);
    // Returns once the serving threads have ended, or when the stop's grace
    // (ServingLimits::kStopGraceMs, counted from when the stop has ended the
    // listener, the housekeeper and the running jobs) has passed: those left
    // are logged, and none of them starts an operation any more.
    void waitForShutdown();
    // After waitForShutdown: threads that had not ended, and of those, how
    // many were inside an operation. The server object must then outlive the
    // process's clean-up, as they still use it.
    bool servingThreadsLeft() const { return servingThreadsLeft_; }
    // A long wait on a peer begins or ends on the calling thread (see
    // ServingThreadLoan). On a serving thread, the pool gets a spare thread
    // when waiting threads outnumber the spares made so far (at most
    // ServingLimits::kMaxSpareThreads): beginLongWait answers whether the
    // wait was counted, and only a counted wait is ended.
    bool beginLongWait();
    void endLongWait();
    int operationsLeft() const { return operationsLeft_; }
    // What shutdown calls after the listener and the housekeeper have stopped:
    // ends the running jobs (cancelling them when the stop does not wait) and
    // returns when none runs. The start-up hands it over; the core does not
    // know the run machinery.
    void setRunningJobsStop(std::function<void(bool cancel)> stop);

    HouseKeeper getHouseKeeper() const { return houseKeeper_; }
    // The current time in seconds since 1970 as last stored by the timer.
    int64_t now() const;
    int state() const { return state_; }

    // Activity registry: what each thread does, by thread id hash.
    void registerThread(unsigned hash, const char* text);
    void setActivity(unsigned hash, const char* text);
    // A copy of the text, "????" for a thread that is not registered: the
    // registered text may change or go as soon as the registry lock is left.
    std::string getActivity(unsigned hash);
    void unregisterThread(unsigned hash);
    void dumpActivities();

    // Thread settings of a kind of thread.
    RWThreadAttribute makeThreadAttribute(int kind) const;
    // Priorities are not adjusted on this platform's default scheduler: the
    // call only checks what it is given (see priorities below).
    void setThreadPriority(const RWRunnable& thread, int kind);
    bool prioritiesKnown() const { return prioritiesKnown_; }

    ~KorvessaServer();

private:
    explicit KorvessaServer(int poolSize);

    void listener();
    void serveConnection(SOAP_SOCKET socket);
    void soap_serve(SOAP_SOCKET socket, int64_t acceptedMs);
    void housekeeper();
    void timer();
    void stopListener();
    void stopHousekeeper();
    void readPriorities();
    KorvessaThread bindServingThread();
    bool stopRequested();
    // Registers a served connection as open; one opened after
    // closeServingConnections is closed for reading at once.
    void openConnection(SOAP_SOCKET socket);
    // Ends the reading side of every open serving connection, and of those
    // opened later, so that idle keep-alive clients let go of their threads
    // at shutdown.
    void closeServingConnections();
    // Closes a served connection and frees what the call allocated.
    void endConnection(struct soap* soap, SOAP_SOCKET socket);
    // Waits for the pool threads within the stop's grace, counted from
    // begunMs; logs those left.
    void joinServingThreads(int64_t begunMs);
    // Connections past the waiting bound are closed; one line a minute says how many.
    void refuseConnection(SOAP_SOCKET socket);

    RWThreadAttribute workerAttribute_;
    int poolSize_;
    RWServerPool pool_;
    qv listenerService_;
    SOAP_SOCKET listenSocket_ = SOAP_INVALID_SOCKET;
    int normalPriority_ = 0;
    int minimumPriority_ = 0;
    int maximumPriority_ = 0;
    bool prioritiesKnown_ = false;
    std::atomic<int> state_{Created};
    // The start flags and task handles are set by start-up on the main thread
    // and read, and the tasks joined, by a stop control on its own thread:
    // both sides copy them under this lock and join outside it.
    RWMutexLock tasksLock_;
    bool listenerStarted_ = false;
    bool housekeeperStarted_ = false;
    RWMutexLock listenerLock_;
    bool listenerStop_ = false;
    HouseKeeper houseKeeper_;
    RWMutexLock shutdownLock_;
    RWCondition shutdownCondition_;
    bool shutdownNoWait_ = false;
    bool shutdownRequested_ = false;
    std::function<void(bool)> runningJobsStop_; // under shutdownLock_
    RWRunnableFunction listenerTask_; // under tasksLock_
    RWMutexLock activityLock_;
    std::map<unsigned, RunnableInfo> activities_;
    RWMutexLock bindingLock_;
    int nextBinding_;
    // Serving threads in a long wait, and the spare pool threads made for
    // them; both under bindingLock_. The serving-thread objects and guards
    // are made for the spares too at construction, so the vectors never grow.
    int longWaits_ = 0;
    int spareThreads_ = 0;
    std::vector<KorvessaThread> servingThreads_;
    std::map<unsigned, KorvessaThread> boundThreads_;
    RWMutexLock connectionsLock_;
    std::set<SOAP_SOCKET> openConnections_;
    bool connectionsClosed_ = false; // under connectionsLock_
    // One guard per serving-thread object, same index: the limits its
    // context serves under.
    std::vector<std::unique_ptr<ServingGuard>> guards_;
    ServingGate gate_;
    // Set when a stop is requested; serving threads see it within a wait slice.
    std::atomic<bool> stopping_{false};
    bool servingThreadsLeft_ = false;
    int operationsLeft_ = 0;
    // Connections refused past the waiting bound since the last line about them.
    RWMutexLock refusedLock_;
    long refusedConnections_ = 0;
    int64_t refusedLoggedMs_ = 0;
    RWRunnableFunction housekeeperTask_; // under tasksLock_
    RWThreadFunction timerThread_;
    // The timer writes the slot that readers are not directed to, then
    // publishes it; readers take the published slot without a lock.
    std::atomic<int64_t> timeSlots_[2];
    std::atomic<std::atomic<int64_t>*> publishedSlot_{nullptr};
    int slotIndex_ = 0;
    std::atomic<bool> timerStop_{false};
};
