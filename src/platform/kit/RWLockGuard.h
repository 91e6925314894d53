#pragma once

// Holds a lock for the life of the guard.
template <class Lock> class RWTLockGuard {
public:
    explicit RWTLockGuard(Lock& lock) : lock_(lock) { lock_.acquire(); }
    ~RWTLockGuard() { lock_.release(); }
    RWTLockGuard(const RWTLockGuard&) = delete;
    RWTLockGuard& operator=(const RWTLockGuard&) = delete;

private:
    Lock& lock_;
};

// Releases a held lock for the life of the guard and takes it again after.
template <class Lock> class RWTUnlockGuard {
public:
    explicit RWTUnlockGuard(Lock& lock) : lock_(lock) { lock_.release(); }
    ~RWTUnlockGuard() { lock_.acquire(); }
    RWTUnlockGuard(const RWTUnlockGuard&) = delete;
    RWTUnlockGuard& operator=(const RWTUnlockGuard&) = delete;

private:
    Lock& lock_;
};

// Holds a readers-writer lock for reading.
template <class Lock> class RWTReadLockGuard {
public:
    explicit RWTReadLockGuard(Lock& lock) : lock_(lock) { lock_.acquireRead(); }
    ~RWTReadLockGuard() { lock_.release(); }
    RWTReadLockGuard(const RWTReadLockGuard&) = delete;
    RWTReadLockGuard& operator=(const RWTReadLockGuard&) = delete;

private:
    Lock& lock_;
};

// Holds a readers-writer lock for writing.
template <class Lock> class RWTWriteLockGuard {
public:
    explicit RWTWriteLockGuard(Lock& lock) : lock_(lock) { lock_.acquireWrite(); }
    ~RWTWriteLockGuard() { lock_.release(); }
    RWTWriteLockGuard(const RWTWriteLockGuard&) = delete;
    RWTWriteLockGuard& operator=(const RWTWriteLockGuard&) = delete;

private:
    Lock& lock_;
};
