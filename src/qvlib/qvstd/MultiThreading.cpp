/*
 * Provides thread-local slots over pthread keys, a thread object, mutex and event wrappers, and
 * one process-wide mutex made on demand. Slots with a destructor are entered in a locked registry.
 * Thread::Start runs its function on the calling thread and then runs each registered destructor
 * for values the thread still holds. Event only keeps a flag, and Wait never blocks.
 */
#include "qvlib/qvstd/MultiThreading.h"

#include <map>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"

static const char* const kComponent = "qvstd.multithreading";
static const char* const kVersion = "MultiThreading.cpp 1.0";

static CMessage* qvRaiseMessage1112(CSourceContext* source, int mode);
static CMessage* qvRaiseMessage542(CSourceContext* source, int32_t code, const char* text, int mode);
static CMessage* qvRaiseMessage543(CSourceContext* source, int32_t code, const char* text, int mode);

namespace qvs {
namespace qvlib {
namespace MultiThreading {

namespace {

// Maps each slot to the destructor runThreadLocalDestructors calls for it after a Thread's
// function returns.
typedef std::map<_ThreadLocalStorage*, ThreadLocalDestructor> Registry;

std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

// Created on first use and never destroyed, so slots that die during process
// exit can still unregister.
Registry*& registry()
{
    static Registry* r = nullptr;
    return r;
}

// Set by Thread::Start on the thread that runs it; it stays null on threads that never called
// Start.
thread_local Thread* t_currentThread = nullptr;

} // namespace

void registerThreadLocal(_ThreadLocalStorage* slot, ThreadLocalDestructor callback)
{
    std::lock_guard<std::mutex> guard(registryLock());
    if (!registry())
        registry() = new Registry;
    // Only slots with a destructor are entered, and registering a slot again replaces its
    // destructor.
    if (callback)
        (*registry())[slot] = callback;
}

void unregisterThreadLocal(_ThreadLocalStorage* slot)
{
    std::lock_guard<std::mutex> guard(registryLock());
    if (registry())
        registry()->erase(slot);
}

void runThreadLocalDestructors()
{
    // The registry is copied under the lock and the destructors run outside it, so a destructor
    // may register or unregister slots without deadlocking on the lock.
    Registry copy;
    {
        std::lock_guard<std::mutex> guard(registryLock());
        if (registry())
            copy = *registry();
    }
    for (auto& entry : copy) {
        void* value = entry.first->Get();
        if (value) {
            entry.second(value);
            // The slot is cleared after its destructor runs, so pthread's own destructor at thread
            // exit, which skips null values, does not free the value again.
            entry.first->Set(nullptr);
        }
    }
}

_ThreadLocalStorage::_ThreadLocalStorage(ThreadLocalDestructor callback) : m_key(), m_valid(false)
{
    // A failed pthread_key_create leaves m_valid false; Get then returns null and Set returns
    // false, while the slot is still registered.
    m_valid = pthread_key_create(&m_key, callback) == 0;
    registerThreadLocal(this, callback);
}

_ThreadLocalStorage::~_ThreadLocalStorage()
{
    unregisterThreadLocal(this);
    if (m_valid)
        pthread_key_delete(m_key);
}

void* _ThreadLocalStorage::Get() const
{
    return m_valid ? pthread_getspecific(m_key) : nullptr;
}

bool _ThreadLocalStorage::Set(void* value)
{
    return m_valid && pthread_setspecific(m_key, value) == 0;
}

Thread::Thread(ThreadFunction function) : m_function(function), m_state(NotStarted)
{ }

int32_t Thread::Start(int32_t userValue)
{
    if (m_state != NotStarted) {
        qvRaiseMessage1112(
            new CSourceContext(kComponent, kVersion, "qvs::qvlib::MultiThreading::Thread::Start", __LINE__), 0);
    }
    t_currentThread = this;
    // The function runs on the calling thread itself, and its result becomes the state WaitForExit
    // returns; a null function gives 0.
    int32_t result = m_function ? m_function(userValue) : 0;
    runThreadLocalDestructors();
    m_state = static_cast<uint32_t>(result);
    return result;
}

int32_t Thread::WaitForExit()
{
    if (m_state == NotStarted) {
        qvRaiseMessage1112(
            new CSourceContext(kComponent, kVersion, "qvs::qvlib::MultiThreading::Thread::WaitForExit", __LINE__), 0);
    }
    return static_cast<int32_t>(m_state);
}

Thread* Thread::GetCurrent()
{
    return t_currentThread;
}

uint64_t Thread::GetCurrentId()
{
    if (t_currentThread)
        return t_currentThread->GetId();
    // When no Thread was started on this thread, the kernel thread id from gettid is used.
    return static_cast<uint64_t>(syscall(SYS_gettid));
}

static int32_t mapThreadCode(int32_t code)
{
    // Two codes are replaced by the numbers reported: 16 becomes 170 and 36 becomes 1131, and
    // every other code passes unchanged.
    if (code == 16)
        return 170;
    if (code == 36)
        return 1131;
    return code;
}

// Raises a thread warning or error for an OS code: the code is mapped to the
// number reported and the OS text for that number goes with it.
static void raiseThreadCode(CMessage* (*raise)(CSourceContext*, int32_t, const char*, int), const char* function,
                            int line, int32_t code)
{
    int32_t mapped = mapThreadCode(code);
    CErrorContext* ec = CErrorContext::GetErrorContext();
    const char* text = ec ? ec->GetOSErrorText(static_cast<uint32_t>(mapped)) : "";
    raise(new CSourceContext(kComponent, kVersion, function, line), mapped, text, 0);
}

void Thread::IssueWarning(int32_t code)
{
    raiseThreadCode(qvRaiseMessage543, "qvs::qvlib::MultiThreading::Thread::IssueWarning", __LINE__, code);
}

void Thread::IssueError(int32_t code)
{
    raiseThreadCode(qvRaiseMessage542, "qvs::qvlib::MultiThreading::Thread::IssueError", __LINE__, code);
}

Mutex::Mutex(bool recursive) : m_mutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Destroying the attribute object after init does not affect the mutex made from it.
    pthread_mutexattr_settype(&attr, recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_mutex);
}
void Mutex::Lock()
{
    pthread_mutex_lock(&m_mutex);
}
void Mutex::Unlock()
{
    pthread_mutex_unlock(&m_mutex);
}
bool Mutex::TryLock()
{
    return pthread_mutex_trylock(&m_mutex) == 0;
}

Event::Event(int32_t autoReset) : m_autoReset(autoReset), m_signalled(false), m_lock()
{
    pthread_mutex_init(&m_lock, nullptr);
}

void Event::Set()
{
    pthread_mutex_lock(&m_lock);
    m_signalled = true;
    pthread_mutex_unlock(&m_lock);
}

void Event::Reset()
{
    pthread_mutex_lock(&m_lock);
    m_signalled = false;
    pthread_mutex_unlock(&m_lock);
}

bool Event::IsSet()
{
    pthread_mutex_lock(&m_lock);
    bool value = m_signalled;
    pthread_mutex_unlock(&m_lock);
    return value;
}

bool Event::Wait(bool tryOnly)
{
    pthread_mutex_lock(&m_lock);
    bool was = m_signalled;
    // An auto-reset event is consumed by the wait that sees it set, while a manual one stays set
    // until Reset.
    if (was && m_autoReset != 0)
        m_signalled = false;
    pthread_mutex_unlock(&m_lock);
    // Wait does not block. An unset event returns false and, unless tryOnly is set, also raises a
    // thread error for code 36.
    if (!was && !tryOnly)
        Thread::IssueError(36);
    return was;
}

} // namespace MultiThreading
} // namespace qvlib
} // namespace qvs

namespace {
qvs::qvlib::MultiThreading::Mutex* g_emergencyMutex = nullptr;
std::once_flag g_emergencyOnce;
} // namespace

int qvMutexCreate(bool recursive)
{
    // call_once creates the mutex a single time, so only the first call's recursive flag counts.
    std::call_once(g_emergencyOnce,
                   [recursive] { g_emergencyMutex = new qvs::qvlib::MultiThreading::Mutex(recursive); });
    return 0;
}

int qvMutexLock()
{
    // Locking before any create makes a non-recursive mutex.
    qvMutexCreate(false);
    g_emergencyMutex->Lock();
    return 0;
}

int qvMutexUnlock()
{
    // Unlocking before the mutex exists does nothing.
    if (g_emergencyMutex)
        g_emergencyMutex->Unlock();
    return 0;
}

// Message wrappers of this file.
static CMessage* qvRaiseMessage1112(CSourceContext* source, int mode)
{
    return qvRaiseMessage(source, 1112, mode);
}

static CMessage* qvRaiseMessage542(CSourceContext* source, int32_t code, const char* text, int mode)
{
    return qvRaiseMessage(source, 542, mode, code, text);
}

static CMessage* qvRaiseMessage543(CSourceContext* source, int32_t code, const char* text, int mode)
{
    return qvRaiseMessage(source, 543, mode, code, text);
}
