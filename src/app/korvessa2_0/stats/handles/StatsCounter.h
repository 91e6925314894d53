#pragma once
// One field of a live statistics record. Writers change it only while they
// hold the record's body lock, so an add is a plain load and store (no bus
// lock on the hot path); the value is still an atomic, so the report writers,
// which read it without the lock, never see a torn value and race with
// nobody. Copies read and write the value; all accesses are relaxed.

#include <atomic>

template <class T> class StatsCounter {
public:
    StatsCounter(T value = T()) : value_(value) { }
    StatsCounter(const StatsCounter& other) : value_(other.load()) { }
    StatsCounter& operator=(const StatsCounter& other)
    {
        store(other.load());
        return *this;
    }
    StatsCounter& operator=(T value)
    {
        store(value);
        return *this;
    }

    operator T() const { return load(); }
    T load() const { return value_.load(std::memory_order_relaxed); }
    void store(T value) { value_.store(value, std::memory_order_relaxed); }

    // Callers hold the body lock (see above).
    StatsCounter& operator+=(T delta)
    {
        store(static_cast<T>(load() + delta));
        return *this;
    }
    StatsCounter& operator-=(T delta)
    {
        store(static_cast<T>(load() - delta));
        return *this;
    }
    StatsCounter& operator|=(T bits)
    {
        store(static_cast<T>(load() | bits));
        return *this;
    }
    StatsCounter& operator&=(T bits)
    {
        store(static_cast<T>(load() & bits));
        return *this;
    }

private:
    std::atomic<T> value_;
};
