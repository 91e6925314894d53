#pragma once
#include <atomic>
#include <mutex>
#include <utility>

// The one process-wide object of class T: made by the first create() (later
// calls return it and ignore their arguments), reached by getInstance() from
// any thread, and deleted by destroyInstance() in the server's clean-up. The
// pointer is cleared when the object goes, however it is deleted; clean-up
// clears it before the destructor runs, so no thread reaches an object that
// is being torn down. create() runs T's constructor under a lock of its own:
// the constructor may read getInstance() (null) but must not call create().
//   class StatsMgr : public ProcessWide<StatsMgr> {
//       friend class ProcessWide<StatsMgr>;
//   public:
//       static StatsMgr* instance(int32_t count) { return create(count); }
//   ...
// A handle class (Logger, Persistence) stays copyable: a copy is another
// object and never the process-wide one.
template <class T> class ProcessWide {
public:
    static T* getInstance() { return instance_.load(std::memory_order_acquire); }
    static void destroyInstance()
    {
        T* object = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock_);
            object = instance_.exchange(nullptr);
        }
        delete object;
    }

protected:
    ProcessWide() = default;
    ~ProcessWide()
    {
        T* self = static_cast<T*>(this);
        instance_.compare_exchange_strong(self, nullptr);
    }
    ProcessWide(const ProcessWide&) = default;
    ProcessWide& operator=(const ProcessWide&) = default;

    template <class... Args> static T* create(Args&&... args)
    {
        std::lock_guard<std::mutex> guard(lock_);
        T* object = instance_.load(std::memory_order_relaxed);
        if (!object) {
            object = new T(std::forward<Args>(args)...);
            instance_.store(object, std::memory_order_release);
        }
        return object;
    }

private:
    static inline std::atomic<T*> instance_{nullptr};
    static inline std::mutex lock_;
};
