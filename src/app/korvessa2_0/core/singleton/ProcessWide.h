#pragma once
#include <utility>

// The one process-wide object of class T: made by the first create() (later
// calls return it and ignore their arguments), reached by getInstance(), and
// deleted by destroyInstance() in the server's clean-up. The pointer is
// cleared when the object goes, however it is deleted.
//   class StatsMgr : public ProcessWide<StatsMgr> {
//       friend class ProcessWide<StatsMgr>;
//   public:
//       static StatsMgr* instance(int32_t count) { return create(count); }
//   ...
template <class T>
class ProcessWide {
public:
    static T* getInstance() { return instance_; }
    static void destroyInstance() { delete instance_; }

protected:
    ProcessWide() = default;
    ~ProcessWide()
    {
        if (instance_ == static_cast<T*>(this))
            instance_ = nullptr;
    }
    ProcessWide(const ProcessWide&) = delete;
    ProcessWide& operator=(const ProcessWide&) = delete;

    template <class... Args>
    static T* create(Args&&... args)
    {
        if (!instance_)
            instance_ = new T(std::forward<Args>(args)...);
        return instance_;
    }

private:
    static inline T* instance_ = nullptr;
};
