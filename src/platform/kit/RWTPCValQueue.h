#pragma once

#include <cassert>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWFunctor0.h"
#include "platform/kit/RWTHRClosedException.h"
#include "platform/kit/RWWaitStatus.h"

// A first-in first-out queue of values between threads, bounded by its
// capacity (0: unbounded). A writer that finds it full waits for room; a
// reader that finds it empty waits for a value. Waits run in slices; the
// untimed read services cancellation between slices, writes and timed reads
// do not. The empty callback runs when a reader finds the queue empty; the
// full callback when a writer finds it full, again only after a write has
// succeeded since. Callbacks run without the queue's lock held.
// Values are moved in by the rvalue writes and always moved out by the reads,
// so a single-owner value (a guard that must never be copied) can travel.
// A weight bound (setWeightBound) also limits the summed weight of the queued
// values, for queues whose values differ much in size: the queue is then
// full for a value whose weight would take the sum past the bound, unless
// the queue is empty, so a value heavier than the bound still passes alone.
template <class T> class RWTPCValQueue {
public:
    explicit RWTPCValQueue(size_t capacity = 0) : capacity_(capacity) { }
    RWTPCValQueue(const RWTPCValQueue&) = delete;
    RWTPCValQueue& operator=(const RWTPCValQueue&) = delete;

    using Weigh = size_t (*)(const T&);

    // Set before the queue is used; a bound of 0 or no weigh function leaves
    // only the capacity. A value's weight must not change while it is queued.
    void setWeightBound(size_t bound, Weigh weigh)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        weightBound_ = weigh ? bound : 0;
        weigh_ = weigh;
    }

    void write(const T& value) { writeUntil(T(value), Clock::time_point::max()); }
    void write(T&& value) { writeUntil(std::move(value), Clock::time_point::max()); }

    // False when no room came within the time.
    bool write(const T& value, unsigned long milliseconds) { return writeUntil(T(value), deadlineIn(milliseconds)); }
    // False when no room came within the time; the value is then left as it
    // was, so the caller may try again with it.
    bool write(T&& value, unsigned long milliseconds) { return writeUntil(std::move(value), deadlineIn(milliseconds)); }

    T read()
    {
        T value;
        readUntil(value, Clock::time_point::max(), true);
        return value;
    }

    // False when no value came within the time.
    bool read(T& value, unsigned long milliseconds) { return readUntil(value, deadlineIn(milliseconds), false); }

    bool tryRead(T& value) { return readUntil(value, Clock::now(), false); }

    size_t entries() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_.size();
    }

    size_t getCapacity() const { return capacity_; }

    // Discards every queued value; writers waiting for room go on.
    void flush()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        values_.clear();
        weight_ = 0;
        changed_.notify_all();
    }

    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
    }

    // Writers and readers of an empty queue get RWTHRClosedException.
    void close()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
        changed_.notify_all();
    }

    bool isOpen() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }

    void setEmptyCallback(const RWFunctor0& callback)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        emptyCallback_ = callback;
    }

    void setFullCallback(const RWFunctor0& callback)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fullCallback_ = callback;
    }

private:
    using Clock = std::chrono::steady_clock;

    static Clock::time_point deadlineIn(unsigned long milliseconds)
    {
        return Clock::now() + std::chrono::milliseconds(milliseconds);
    }

    size_t weightOf(const T& value) const { return weightBound_ != 0 ? weigh_(value) : 0; }

    // Full for a value of the given weight.
    bool isFull(size_t weight) const
    {
        if (capacity_ != 0 && values_.size() >= capacity_)
            return true;
        return weightBound_ != 0 && !values_.empty() && weight_ + weight > weightBound_;
    }

    // One slice of waiting; false when the deadline has passed.
    bool waitSlice(std::unique_lock<std::mutex>& held, Clock::time_point deadline)
    {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        const Clock::time_point sliceEnd = deadline - now > std::chrono::milliseconds(RW_THR_WAIT_SLICE_MS)
                                               ? now + std::chrono::milliseconds(RW_THR_WAIT_SLICE_MS)
                                               : deadline;
        changed_.wait_until(held, sliceEnd);
        return true;
    }

    // Takes the value only when it is appended.
    bool writeUntil(T&& value, Clock::time_point deadline)
    {
        std::unique_lock<std::mutex> held(mutex_);
        if (!open_)
            throw RWTHRClosedException();
        const size_t weight = weightOf(value);
        if (isFull(weight) && !fullReported_) {
            fullReported_ = true;
            RWFunctor0 callback = fullCallback_;
            held.unlock();
            callback();
            held.lock();
        }
        while (isFull(weight)) {
            if (!waitSlice(held, deadline))
                return false;
            if (!open_)
                throw RWTHRClosedException();
        }
        values_.push_back(std::move(value));
        weight_ += weight;
        // The bounds hold after every write: only a lone value may be heavier
        // than the weight bound.
        assert(capacity_ == 0 || values_.size() <= capacity_);
        assert(weightBound_ == 0 || values_.size() == 1 || weight_ <= weightBound_);
        fullReported_ = false;
        changed_.notify_all();
        return true;
    }

    bool readUntil(T& value, Clock::time_point deadline, bool cancellable)
    {
        std::unique_lock<std::mutex> held(mutex_);
        if (values_.empty()) {
            RWFunctor0 callback = emptyCallback_;
            held.unlock();
            callback();
            held.lock();
        }
        while (values_.empty()) {
            if (!open_)
                throw RWTHRClosedException();
            if (!waitSlice(held, deadline))
                return false;
            if (cancellable && values_.empty()) {
                held.unlock();
                rwServiceCancellation();
                held.lock();
            }
        }
        value = std::move(values_.front());
        values_.pop_front();
        // A value that changed its weight while queued would wrap the sum.
        assert(weight_ >= weightOf(value));
        weight_ -= weightOf(value);
        changed_.notify_all();
        return true;
    }

    const size_t capacity_;
    size_t weightBound_ = 0;
    Weigh weigh_ = nullptr;
    size_t weight_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> values_;
    bool open_ = true;
    bool fullReported_ = false;
    RWFunctor0 emptyCallback_;
    RWFunctor0 fullCallback_;
};
