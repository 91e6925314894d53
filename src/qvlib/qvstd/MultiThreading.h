// Threads, thread-local slots and locks of the company library.
//
// Slots hold one value per thread (pthread keys) and mutexes really exclude, so
// library state kept in them (the error context, the emergency buffer of the
// legacy error log) is safe when the server raises messages on many threads.
#ifndef QVLIB_QVSTD_MULTITHREADING_H
#define QVLIB_QVSTD_MULTITHREADING_H

#include <cstdint>
#include <pthread.h>

namespace qvs {
namespace qvlib {
namespace MultiThreading {

typedef void (*ThreadLocalDestructor)(void* value);

// One pointer value per thread. The destructor callback runs for a thread's
// value when that thread ends, and for the calling thread's value in
// runThreadLocalDestructors.
class _ThreadLocalStorage {
public:
    explicit _ThreadLocalStorage(ThreadLocalDestructor callback = nullptr);
    virtual ~_ThreadLocalStorage();
    _ThreadLocalStorage(const _ThreadLocalStorage&) = delete;
    _ThreadLocalStorage& operator=(const _ThreadLocalStorage&) = delete;

    void* Get() const;
    bool Set(void* value);
    bool IsValid() const { return m_valid; }

private:
    pthread_key_t m_key;
    bool m_valid;
};

template <class T> class ThreadLocalStorage : public _ThreadLocalStorage {
public:
    explicit ThreadLocalStorage(void (*callback)(T*) = nullptr)
        : _ThreadLocalStorage(reinterpret_cast<ThreadLocalDestructor>(callback))
    { }
    T* Get() const { return static_cast<T*>(_ThreadLocalStorage::Get()); }
    bool Set(T* value) { return _ThreadLocalStorage::Set(value); }
};

void registerThreadLocal(_ThreadLocalStorage* slot, ThreadLocalDestructor callback);
void unregisterThreadLocal(_ThreadLocalStorage* slot);
// Runs the callbacks of the calling thread's non-null values, in ascending order
// of the slots' addresses, and clears those values.
void runThreadLocalDestructors();

typedef int32_t (*ThreadFunction)(int32_t userValue);

// A thread function run to completion on the caller's thread.
class Thread {
public:
    static constexpr uint32_t NotStarted = 0xBAD00102u;

    explicit Thread(ThreadFunction function);
    virtual ~Thread() { }

    int32_t Start(int32_t userValue);
    int32_t WaitForExit();
    uint64_t GetId() const { return 0; }

    static Thread* GetCurrent();
    static uint64_t GetCurrentId();
    static void IssueWarning(int32_t code);
    static void IssueError(int32_t code);

private:
    ThreadFunction m_function;
    uint32_t m_state;
};

class Mutex {
public:
    explicit Mutex(bool recursive = false);
    virtual ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    bool TryLock();

private:
    pthread_mutex_t m_mutex;
};

// A flag that nothing on another thread is expected to signal: a blocking
// wait on an unsignalled event is reported instead of hanging.
class Event {
public:
    explicit Event(int32_t autoReset);
    void Set();
    void Reset();
    bool IsSet();
    bool Wait(bool tryOnly);

private:
    int32_t m_autoReset;
    bool m_signalled;
    pthread_mutex_t m_lock;
};

} // namespace MultiThreading
} // namespace qvlib
} // namespace qvs

// The process-wide lock of the legacy error log's emergency buffer.
int qvMutexCreate(bool recursive = false);
int qvMutexLock();
int qvMutexUnlock();

#endif
