/*
 * Carries row-hash blocks from one writer thread to one reader thread through a bounded queue that
 * limits both the block count and the total block bytes, and keeps fill statistics. QBuffer is a
 * handle whose copies share one QBufferImp; each public call forwards to it. Each write first
 * updates the counters under statsLock, then appends. Each read waits in cancellable time slices,
 * then takes the block's bytes off the memory figure. drain empties the queue and, under eofLock,
 * may append an end-of-stream block. The full and empty callbacks registered on the queue update
 * the same counters.
 */
#include "app/korvessa2_0/compare/rowhash/QBuffer.h"

#include "app/korvessa2_0/compare/rowhash/HeapQBufferBase.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWCriticalSection.h"
#include "platform/kit/RWTPCValQueue.h"

class QBufferImp : public RWBodyBase {
public:
    QBufferImp(const std::string& name, int capacity);

    void write(const QBufferBase& block);
    QBufferBase read();
    void drain(bool writeEOF);
    void dumpStatistics();

    RWTPCValQueue<QBufferBase> queue;

    // The statistics lock keeps the counters and the memory figures; the
    // entries are sampled inside it, so the figures are approximate while the
    // reader runs, but each write's own arithmetic is consistent.
    RWCriticalSection statsLock;
    int32_t lastSize = 0;
    int32_t highWater = 0;
    int32_t noChange = 0;
    int32_t smaller = 0;
    int32_t empty = 0;
    int32_t full = 0;
    int32_t totalWrites = 0;
    int32_t run = 0;
    int32_t threshold20;
    int32_t increasedAbove20 = 0;
    int32_t decreasedBelow20 = 0;
    int32_t threshold40;
    int32_t increasedAbove40 = 0;
    int32_t decreasedBelow40 = 0;
    int32_t threshold60;
    int32_t increasedAbove60 = 0;
    int32_t decreasedBelow60 = 0;
    int32_t threshold80;
    int32_t increasedAbove80 = 0;
    int32_t decreasedBelow80 = 0;
    int32_t largestIncrease = 0;
    int32_t largestDecrease = 0;
    int32_t capacity;
    uint32_t memoryHighWater = 0;
    uint32_t memoryInQueue = 0;

    RWFunctor0 fullCallback;
    std::string name;

    // Appending an end-of-stream block and noting it are one step against
    // concurrent drains.
    RWCriticalSection eofLock;
    bool eofWritten = false;

private:
    void countWrite(int32_t blockSize);
    void onEmpty();
    void onFull();
};

QBufferImp::QBufferImp(const std::string& queueName, int queueCapacity)
    : queue(size_t(queueCapacity > 0 ? queueCapacity : 1)), threshold20(queueCapacity / 10 * 2),
      threshold40(queueCapacity / 10 * 4), threshold60(queueCapacity / 10 * 6), threshold80(queueCapacity / 10 * 8),
      capacity(queueCapacity), name(queueName)
{
    // Each block weighs its byte size, so kByteBound limits the bytes queued, not the block count.
    queue.setWeightBound(QBuffer::kByteBound, [](const QBufferBase& block) { return size_t(block.getSize()); });
    // The queue lives as long as this body, so the callbacks may hold it raw.
    queue.setEmptyCallback(RWFunctor0([this] { onEmpty(); }));
    queue.setFullCallback(RWFunctor0([this] { onFull(); }));
}

void QBufferImp::onEmpty()
{
    RWCriticalSection::LockGuard held(statsLock);
    ++empty;
}

void QBufferImp::onFull()
{
    // The callback is copied under the lock and run after it is released, so it may call
    // setFullCallback, which takes statsLock, without deadlock.
    RWFunctor0 callback;
    {
        RWCriticalSection::LockGuard held(statsLock);
        ++full;
        callback = fullCallback;
    }
    callback();
}

void QBufferImp::countWrite(int32_t blockSize)
{
    RWCriticalSection::LockGuard held(statsLock);
    memoryInQueue += uint32_t(blockSize);
    if (memoryInQueue > memoryHighWater)
        memoryHighWater = memoryInQueue;
    // The count is sampled before this block is appended, so e is the size before the write and e
    // + 1 the size assumed after it; a concurrent read can make both approximate.
    const int32_t e = int32_t(queue.entries());
    ++totalWrites;
    if (e == lastSize) {
        ++noChange;
        // run counts consecutive writes that found the queue size unchanged, and largestIncrease
        // keeps the longest such run seen; a shrink resets run.
        ++run;
        if (run > largestIncrease)
            largestIncrease = run;
    } else if (e < lastSize) {
        ++smaller;
        run = 0;
        if (lastSize - e > largestDecrease)
            largestDecrease = lastSize - e;
        // One shrink can cross several thresholds, and each crossed one is counted. With capacity
        // 40, lastSize 33 and e 15: below 80, 60 and 40 are counted, but not 20, since 15 > 8.
        if (lastSize > threshold80 && e <= threshold80) {
            ++decreasedBelow80;
            if (e <= threshold60)
                ++decreasedBelow60;
            if (e <= threshold40)
                ++decreasedBelow40;
            if (e <= threshold20)
                ++decreasedBelow20;
        } else if (lastSize > threshold60 && e <= threshold60) {
            ++decreasedBelow60;
            if (e <= threshold40)
                ++decreasedBelow40;
            if (e <= threshold20)
                ++decreasedBelow20;
        } else if (lastSize > threshold40 && e <= threshold40) {
            ++decreasedBelow40;
            if (e <= threshold20)
                ++decreasedBelow20;
        } else if (lastSize > threshold20 && e <= threshold20) {
            ++decreasedBelow20;
        }
    }
    if (e + 1 > highWater)
        highWater = e + 1;
    // A write raises the size by one, so at most one threshold is crossed upward, and the else-if
    // counts only that one.
    if (e < threshold20 && e + 1 >= threshold20)
        ++increasedAbove20;
    else if (e < threshold40 && e + 1 >= threshold40)
        ++increasedAbove40;
    else if (e < threshold60 && e + 1 >= threshold60)
        ++increasedAbove60;
    else if (e < threshold80 && e + 1 >= threshold80)
        ++increasedAbove80;
    lastSize = e + 1;
}

void QBufferImp::write(const QBufferBase& block)
{
    // The counters are updated before the append because the append may block while the queue is
    // full.
    countWrite(block.getSize());
    if (block.isEOF()) {
        RWCriticalSection::LockGuard held(eofLock);
        Logger::log(logger, Logger::Info, 999, "%s: writing EOF (size=%d)", name.c_str(), int(queue.entries()));
        // The mark is set before the block is queued, so a drain that runs afterwards appends a
        // fresh end-of-stream block.
        eofWritten = true;
    }
    queue.write(block);
}

QBufferBase QBufferImp::read()
{
    // Starts from the shared empty block, so waiting costs no allocation; the block is replaced
    // only when a read succeeds.
    QBufferBase block;
    for (;;) {
        // Checked before every wait, including the first, so a cancelled reader leaves through
        // RWCancellation without taking a block.
        rwServiceCancellation();
        if (queue.read(block, QBuffer::kReadSliceMs))
            break;
    }
    {
        RWCriticalSection::LockGuard held(statsLock);
        // Subtracted only after a successful read; a read that leaves by cancellation changes no
        // figure.
        memoryInQueue -= uint32_t(block.getSize());
    }
    return block;
}

void QBufferImp::drain(bool writeEOF)
{
    // Discarded blocks stay counted in the memory in queue: the figure is
    // only reported, and its high water is what matters.
    queue.flush();
    {
        RWCriticalSection::LockGuard held(eofLock);
        if (writeEOF || eofWritten) {
            // The append happens under eofLock, together with setting the mark, so two concurrent
            // drains each see the same eofWritten.
            queue.write(HeapQBufferBase(0, true));
            eofWritten = true;
        }
    }
    Logger::log(logger, Logger::Info, 999, "%s: drain (size=%d)", name.c_str(), int(queue.entries()));
}

void QBufferImp::dumpStatistics()
{
    // Holding the lock keeps every counter in the line from one moment, although entries may
    // change meanwhile.
    RWCriticalSection::LockGuard held(statsLock);
    Logger::log(logger, Logger::Info, 0,
                "Statistics for queue : %s\n\t%50s: %d\n\t%50s: %d\n\t%50s: %d\n\t%50s: %d\n\t%50s: %d\n\t%50s: "
                "%d\n\t%50s: %d\n\t%50s: %d\n\t%50s: %d\n\t%50s: %d\n\t%50s: %d\n\t%50s: %d\n\t%50s: %d\n\t%50s: "
                "%d\n\t%50s: %d\n\t%50s: %d\n\t%50s: %u bytes\n",
                name.c_str(), "High water mark", highWater, "Total number of writes", totalWrites,
                "Number of times queue size did not change", noChange, "Number of times queue size got smaller",
                smaller, "Number of times queue was empty", empty, "Number of times queue was full", full,
                "Number of times increased above 20%", increasedAbove20, "Number of times decreased below 20%",
                decreasedBelow20, "Number of times increased above 40%", increasedAbove40,
                "Number of times decreased below 40%", decreasedBelow40, "Number of times increased above 60%",
                increasedAbove60, "Number of times decreased below 60%", decreasedBelow60,
                "Number of times increased above 80%", increasedAbove80, "Number of times decreased below 80%",
                decreasedBelow80, "Largest increase in size", largestIncrease, "Largest decrease in size",
                largestDecrease, "Memory high water mark", memoryHighWater);
}

QBuffer::QBuffer(const std::string& name, int capacity) : RWHandleBase(new QBufferImp(name, capacity))
{ }

QBufferImp& QBuffer::imp() const
{
    return static_cast<QBufferImp&>(body());
}

void QBuffer::setFullCallback(const RWFunctor0& callback)
{
    // Same lock that onFull copies the callback under, so the callback is never read while it is
    // half assigned.
    RWCriticalSection::LockGuard held(imp().statsLock);
    imp().fullCallback = callback;
}

void QBuffer::write(const QBufferBase& block)
{
    imp().write(block);
}

QBufferBase QBuffer::read()
{
    return imp().read();
}

void QBuffer::drain(bool writeEOF)
{
    imp().drain(writeEOF);
}

int QBuffer::entries() const
{
    return int(imp().queue.entries());
}

void QBuffer::dumpStatistics() const
{
    imp().dumpStatistics();
}

const std::string& QBuffer::getName() const
{
    return imp().name;
}
