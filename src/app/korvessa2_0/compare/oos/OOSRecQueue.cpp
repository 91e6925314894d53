/*
 * Carves queue records out of linked storage blocks and passes them from producer to consumer
 * through a bounded deque. newRec takes space in the newest block under blocksLock_ and fills the
 * record outside that lock. put queues the record under queueLock_, and get hands the oldest
 * record to an OOSRecStructImp view that owns it. Every record ends in freeRec, which lowers its
 * block's live count, rewinds the newest block once it is empty, and unlinks and deletes an
 * emptied retired block. Row views hold a reference on the record view, and the record view holds
 * a handle on the queue.
 */
#include "app/korvessa2_0/compare/oos/OOSRecQueue.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "app/korvessa2_0/compare/oos/OOSRecStructImp.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "platform/kit/RWCancellation.h"

namespace {

// Records start on 8-byte boundaries: their header holds 8-byte fields.
constexpr int32_t kAlign = 8;
// The header size is rounded up to a multiple of kAlign, so the row bytes after it and the next
// record's header start aligned; a 70-byte struct would give 72.
constexpr int32_t kHeaderSize = int32_t((sizeof(OOSRecStruct) + kAlign - 1) / kAlign * kAlign);

int32_t rowLength(const RowBuffer& row)
{
    // A row with no data, or with a length of zero or below, counts as empty and takes no bytes.
    return row.getData() && row.getLength() > 0 ? row.getLength() : 0;
}

} // namespace

OOSRecBlock::OOSRecBlock(int32_t size) : data(new char[size_t(size)]), capacity(size)
{ }

OOSRecBlock::~OOSRecBlock()
{
    delete[] data;
}

OOSRecStructGuard& OOSRecStructGuard::operator=(OOSRecStructGuard&& other) noexcept
{
    if (this != &other) {
        reset();
        record_ = other.release();
    }
    return *this;
}

void OOSRecStructGuard::reset()
{
    if (OOSRecStruct* record = release())
        record->owner->freeRec(record);
}

OOSRecQueueImp::OOSRecQueueImp() : notEmpty_(queueLock_), notFull_(queueLock_)
{ }

OOSRecQueueImp::~OOSRecQueueImp()
{
    flush(); // every queued record goes back to its block
    // Walks from oldest to newest, reading the newer link before each block is deleted.
    OOSRecBlock* block = oldest_;
    while (block) {
        OOSRecBlock* newer = block->newer;
        delete block;
        block = newer;
    }
}

OOSRecStruct* OOSRecQueueImp::newRec(int32_t optype, int32_t status, int32_t reserved, int64_t time,
                                     const RowBuffer& source, const RowBuffer& target, uint8_t flag)
{
    const int32_t sourceLength = rowLength(source);
    const int32_t targetLength = rowLength(target);
    const int64_t size = int64_t(kHeaderSize) + sourceLength + targetLength;
    // Keeps the size, and the end position rounded up to kAlign, within int32_t; such a record is
    // refused rather than carved.
    if (size > INT32_MAX - kAlign) {
        Logger::log(logger, Logger::Error, 0, "OOSRecQueueImp::newRec() Record larger than blocksize");
        return nullptr;
    }
    OOSRecBlock* block;
    char* at;
    {
        RWCriticalSection::LockGuard held(blocksLock_);
        // A new block is made when there is none or the record does not fit after the next free
        // position. At position 51000, a 300-byte record goes to a fresh 51200-byte block, and a
        // 60000-byte record gets a block of exactly its size.
        if (!newest_ || newest_->next + size > newest_->capacity) {
            OOSRecBlock* made = new OOSRecBlock(std::max(OOSRecBlock::kSize, int32_t(size)));
            if (newest_) {
                made->older = newest_;
                newest_->newer = made;
                // The former newest block takes no more records; freeRec deletes it once its live
                // count drops to zero.
                newest_->retired = true;
            } else {
                oldest_ = made;
            }
            newest_ = made;
        }
        block = newest_;
        at = block->data + block->next;
        const int32_t end = block->next + int32_t(size);
        assert(end <= block->capacity); // the record lies inside its block
        // Advances past the record, rounded up to kAlign: an 87-byte record carved at position 0
        // ends at 87 and moves next to 88.
        block->next = (end + kAlign - 1) / kAlign * kAlign;
        // The count is raised under the lock, so freeRec cannot rewind or delete the block while
        // this record is being filled.
        ++block->live;
    }
    // Only the header is cleared; the copies below write all of the row bytes.
    std::memset(at, 0, size_t(kHeaderSize));
    OOSRecStruct* record = reinterpret_cast<OOSRecStruct*>(at);
    record->owner = this;
    record->block = block;
    char* bytes = at + kHeaderSize;
    // A zero length gets a null pointer rather than a pointer past the header.
    record->sourceData = sourceLength ? bytes : nullptr;
    record->targetData = targetLength ? bytes + sourceLength : nullptr;
    record->time = time;
    record->optype = optype;
    record->status = status;
    record->reserved = reserved;
    record->sourceLength = sourceLength;
    record->targetLength = targetLength;
    record->sourceFlag = source.getFlag();
    record->targetFlag = target.getFlag();
    if (sourceLength)
        std::memcpy(bytes, source.getData(), size_t(sourceLength));
    if (targetLength)
        std::memcpy(bytes + sourceLength, target.getData(), size_t(targetLength));
    record->flag = flag;
    return record;
}

void OOSRecQueueImp::freeRec(OOSRecStruct* record)
{
    RWCriticalSection::LockGuard held(blocksLock_);
    OOSRecBlock* block = record->block;
    assert(block->live > 0); // a record is given back once
    --block->live;
    // The block still holds other records.
    if (block->live != 0)
        return;
    // An emptied newest block is rewound, so its space is carved again from the start; no record
    // lies in it any more.
    if (block == newest_) {
        block->next = 0;
    } else if (block->retired) {
        if (block->newer)
            block->newer->older = block->older;
        if (block->older)
            block->older->newer = block->newer;
        if (block == oldest_)
            oldest_ = block->newer;
        delete block;
    }
}

bool OOSRecQueueImp::put(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
                         const RowBuffer& target, uint8_t flag)
{
    // The guard gives the record back if put is left before the record is queued, for example by a
    // cancellation while waiting for room.
    OOSRecStructGuard guard(newRec(optype, status, reserved, time, source, target, flag));
    if (!guard.get())
        return false;
    RWMutexLock::LockGuard held(queueLock_);
    // Waits while the queue is full; putWaiting_ tells get to signal once the queue is down to
    // kResumeAt.
    while (records_.size() >= kMaxRecords) {
        putWaiting_ = true;
        rwServiceCancellation();
        notFull_.wait();
    }
    records_.push_back(guard.get());
    guard.release();
    // Wakes a waiting reader only once the count it waits for is reached or this is the end
    // record: a waitFor(100) is woken by the hundredth record, a get by the first.
    if (getWaiting_ && (records_.size() >= getWants_ || flag)) {
        getWaiting_ = false;
        notEmpty_.signal();
    }
    return true;
}

OOSRec OOSRecQueueImp::get()
{
    OOSRecStructGuard guard;
    {
        RWMutexLock::LockGuard held(queueLock_);
        // get marks itself waiting with getWants_ at 1, so the next put signals it.
        while (records_.empty()) {
            getWaiting_ = true;
            rwServiceCancellation();
            notEmpty_.wait();
        }
        guard = OOSRecStructGuard(records_.front());
        records_.pop_front();
        // With kMaxRecords at 51200, kResumeAt is 44800, so a blocked put is woken once 6400
        // records have been taken.
        if (putWaiting_ && records_.size() <= kResumeAt) {
            putWaiting_ = false;
            notFull_.signal();
        }
    }
    // The view takes the record from the guard only once it exists, so a
    // failed allocation still gives the record back.
    OOSRecStructImp* view = new OOSRecStructImp(guard.get(), OOSRecQueue(this));
    guard.release();
    return OOSRec(view);
}

bool OOSRecQueueImp::waitFor(size_t count, unsigned long milliseconds)
{
    using Clock = std::chrono::steady_clock;
    RWMutexLock::LockGuard held(queueLock_);
    // The condition is met by count records, or by an end record at the back of the queue.
    const auto there = [&]() { return records_.size() >= count || (!records_.empty() && records_.back()->flag); };
    // With 0 milliseconds, or when the condition already holds, answers at once without waiting.
    if (there() || milliseconds == 0)
        return there();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const Clock::duration rest = deadline - Clock::now();
        if (rest <= Clock::duration::zero())
            break;
        // Rounds the remaining time up, so a remainder under a millisecond still waits 1 ms
        // instead of 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(rest).count();
        rwServiceCancellation();
        // A get waits for one record again, also after a cancellation
        // between the wait's slices.
        struct Waiting {
            OOSRecQueueImp& queue;
            ~Waiting()
            {
                queue.getWaiting_ = false;
                queue.getWants_ = 1;
            }
        } waiting{*this};
        getWaiting_ = true;
        // A count of 0 is raised to 1, because put compares the queue size against it.
        getWants_ = std::max<size_t>(count, 1);
        notEmpty_.wait(static_cast<unsigned long>(left));
        // A wake-up or a slice that ends without the condition loops until the deadline. The
        // Waiting destructor runs on each pass, so the flags are set again before every wait.
        if (there())
            return true;
    }
    return false;
}

void OOSRecQueueImp::flush()
{
    // The records are taken out under the queue's lock and given back
    // outside it; a put waiting for room goes on.
    std::deque<OOSRecStruct*> taken;
    {
        RWMutexLock::LockGuard held(queueLock_);
        // freeRec takes blocksLock_, so the records are freed only after queueLock_ is released.
        taken.swap(records_);
        putWaiting_ = false;
        // Every put waiting for room is woken, as the queue is now empty.
        notFull_.signalAll();
    }
    for (OOSRecStruct* record : taken)
        freeRec(record);
}

size_t OOSRecQueueImp::entries() const
{
    RWMutexLock::LockGuard held(queueLock_);
    return records_.size();
}

int OOSRecQueueImp::blockCount() const
{
    RWCriticalSection::LockGuard held(blocksLock_);
    int count = 0;
    // Counts from oldest to newest through the newer links.
    for (OOSRecBlock* block = oldest_; block; block = block->newer)
        ++count;
    return count;
}

OOSRecQueue::OOSRecQueue() : RWHandleBase(new OOSRecQueueImp())
{ }

OOSRecStructImp::OOSRecStructImp() : record_(nullptr), queue_(nullptr), timeMade_(int64_t(::time(nullptr)))
{ }

// timeMade_ is not read while a record is present, because getTime reads the record's own time.
OOSRecStructImp::OOSRecStructImp(OOSRecStruct* record, const OOSRecQueue& queue)
    : record_(record), queue_(queue), timeMade_(0)
{ }

OOSRecStructImp::~OOSRecStructImp()
{
    // The record goes back to the queue that carved it. queue_ is destroyed only after this body
    // runs, so the queue is still alive here.
    if (record_)
        record_->owner->freeRec(record_);
}

OOSRowBuffer OOSRecStructImp::getSourceRow() const
{
    // Each row view takes a reference on this record view, so the record stays in its block while
    // any row view of it exists.
    return OOSRowBuffer(new OOSUnGuardedRowBufferImp(this, true));
}
OOSRowBuffer OOSRecStructImp::getSourceRow()
{
    return OOSRowBuffer(new OOSUnGuardedRowBufferImp(this, true));
}
OOSRowBuffer OOSRecStructImp::getTargetRow() const
{
    return OOSRowBuffer(new OOSUnGuardedRowBufferImp(this, false));
}
OOSRowBuffer OOSRecStructImp::getTargetRow()
{
    return OOSRowBuffer(new OOSUnGuardedRowBufferImp(this, false));
}
OOSRowBytes OOSRecStructImp::getRowBytes(bool source) const
{
    OOSRowBytes bytes;
    if (record_) {
        bytes.data = source ? record_->sourceData : record_->targetData;
        bytes.length = source ? record_->sourceLength : record_->targetLength;
    }
    return bytes;
}
int64_t OOSRecStructImp::getTime() const
{
    return record_ ? record_->time : timeMade_;
}
int32_t OOSRecStructImp::getOptype() const
{
    return record_ ? record_->optype : 0;
}
int32_t OOSRecStructImp::getStatus() const
{
    return record_ ? record_->status : 1;
}
int32_t OOSRecStructImp::getReserved() const
{
    return record_ ? record_->reserved : 0;
}
uint8_t OOSRecStructImp::getFlag() const
{
    return record_ ? record_->flag : 1;
}

OOSUnGuardedRowBufferImp::OOSUnGuardedRowBufferImp(const OOSRecStructImp* owner, bool source)
    : owner_(owner), source_(source)
{
    // The reference is taken through a const pointer, hence the cast.
    const_cast<OOSRecStructImp*>(owner_)->addReference();
}

OOSUnGuardedRowBufferImp::~OOSUnGuardedRowBufferImp()
{
    // The last row view to go deletes the record view once no reference is left, which gives the
    // record back.
    if (const_cast<OOSRecStructImp*>(owner_)->removeReference() == 0)
        delete owner_;
}

const char* OOSUnGuardedRowBufferImp::getData() const
{
    const OOSRecStruct* record = owner_->record();
    // Without a record, a row reads as null data, length 0 and flag 1.
    return record ? (source_ ? record->sourceData : record->targetData) : nullptr;
}

int32_t OOSUnGuardedRowBufferImp::getLength() const
{
    const OOSRecStruct* record = owner_->record();
    return record ? (source_ ? record->sourceLength : record->targetLength) : 0;
}

uint8_t OOSUnGuardedRowBufferImp::getFlag() const
{
    const OOSRecStruct* record = owner_->record();
    return record ? (source_ ? record->sourceFlag : record->targetFlag) : 1;
}
