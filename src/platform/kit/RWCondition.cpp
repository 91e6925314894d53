#include "platform/kit/RWCondition.h"

#include <algorithm>
#include <chrono>

#include "platform/kit/RWCancellation.h"

namespace {

// Waits one slice on a mutex the caller already holds; keeps it held after.
bool waitSlice(std::condition_variable& cond, std::mutex& mutex, unsigned long milliseconds)
{
    std::unique_lock<std::mutex> held(mutex, std::adopt_lock);
    const bool signalled = cond.wait_for(held, std::chrono::milliseconds(milliseconds)) == std::cv_status::no_timeout;
    held.release();
    return signalled;
}

} // namespace

RWCondition::RWCondition(RWMutexLock& mutex) : mutex_(mutex)
{ }

void RWCondition::wait()
{
    // A slice that ends unsignalled returns as a spurious wake-up. A signal
    // given while the slice's timeout was taking the mutex back wakes nobody;
    // slicing on in here would then wait for ever on a predicate that holds.
    if (!waitSlice(cond_, mutex_.native(), RW_THR_WAIT_SLICE_MS))
        rwServiceCancellation();
}

RWWaitStatus RWCondition::wait(unsigned long milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    const uint64_t signalsBefore = signals_.load();
    for (;;) {
        // Rounded up: a wait of 1 ms rounded down would end at once, and one
        // of n ms would last n - 1.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return RW_THR_TIMEOUT;
        const unsigned long slice = std::min<unsigned long>(static_cast<unsigned long>(left), RW_THR_WAIT_SLICE_MS);
        if (waitSlice(cond_, mutex_.native(), slice) || signals_.load() != signalsBefore)
            return RW_THR_SIGNALED;
        if (Clock::now() < deadline)
            rwServiceCancellation();
    }
}

void RWCondition::signal()
{
    signals_.fetch_add(1);
    cond_.notify_one();
}

void RWCondition::signalAll()
{
    signals_.fetch_add(1);
    cond_.notify_all();
}
