#pragma once
// The in-memory queue of out-of-sync records between the merge (one producer
// thread) and the confirm step (one consumer thread). Records are carved from
// 51200-byte storage blocks by advancing a position, so no record needs an
// allocation of its own; a retired block is freed as soon as its last record
// goes, and the newest block is rewound whenever it empties.
//
// What callers may rely on:
// - put refuses (false, one error log line) a record whose header and rows
//   exceed a block; the queue stays usable. Otherwise it appends the record,
//   waiting while 51200 records are queued.
// - get returns the oldest record, waiting while none is queued.
// - waitFor waits until a number of records, or the end record, is queued,
//   at most the time given; a put wakes it only then, so a reader that lets
//   records gather is not woken once per record.
// - put and get wait in slices (RW_THR_WAIT_SLICE_MS) with a cancellation
//   check before each; a record carved but not queued when a cancellation
//   leaves put is given back.
// - Wake-ups are few: a put wakes a get only when one waits, and a get wakes
//   a waiting put only once the queue has come down to kResumeAt records, so
//   a merge that outruns the confirm step is woken once per few thousand
//   records, not once per record. A put that finds room at the end of a
//   slice goes on without being woken.
// - A record is owned by exactly one place at a time (guard, queue, the
//   OOSRec that views it); its space is given back when that owner goes. An
//   OOSRec from get keeps the queue's body alive, so it may outlive every
//   sink and source of the queue.
#include <cstdint>

#include "app/korvessa2_0/engine/OOSRec.h"
#include "app/korvessa2_0/engine/RowBuffer.h"
#include "platform/kit/RWBodyBase.h"
#include <deque>

#include "platform/kit/RWCondition.h"
#include "platform/kit/RWCriticalSection.h"
#include "platform/kit/RWHandleBase.h"
#include "platform/kit/RWMutexLock.h"

class OOSRecQueueImp;
struct OOSRecBlock;

// The header of one queue record; the source bytes follow it, then the
// target bytes.
struct OOSRecStruct {
    int64_t time;
    int32_t optype;
    int32_t status;
    int32_t reserved;
    const char* sourceData; // null when the source length is 0
    int32_t sourceLength;
    uint8_t sourceFlag;
    const char* targetData; // null when the target length is 0
    int32_t targetLength;
    uint8_t targetFlag;
    uint8_t flag; // end of stream
    OOSRecQueueImp* owner;
    OOSRecBlock* block;
};

// One storage block and its place in the queue's list of blocks. A record
// larger than kSize (rows with long keys or compare values) gets a block of
// its own size.
struct OOSRecBlock {
    static constexpr int32_t kSize = 51200;

    explicit OOSRecBlock(int32_t size = kSize);
    ~OOSRecBlock();
    OOSRecBlock(const OOSRecBlock&) = delete;
    OOSRecBlock& operator=(const OOSRecBlock&) = delete;

    char* data;
    int32_t capacity;
    int32_t next = 0; // next free position
    OOSRecBlock* older = nullptr;
    OOSRecBlock* newer = nullptr;
    bool retired = false;
    int32_t live = 0; // records carved and not yet given back
};

// Single owner of one queue record (or of none). Moving hands the record
// on and leaves the source empty; a guard that still owns a record when it
// goes gives the record back. It is never copied.
class OOSRecStructGuard {
public:
    OOSRecStructGuard() = default;
    explicit OOSRecStructGuard(OOSRecStruct* record) : record_(record) { }
    OOSRecStructGuard(OOSRecStructGuard&& other) noexcept : record_(other.release()) { }
    OOSRecStructGuard& operator=(OOSRecStructGuard&& other) noexcept;
    OOSRecStructGuard(const OOSRecStructGuard&) = delete;
    OOSRecStructGuard& operator=(const OOSRecStructGuard&) = delete;
    ~OOSRecStructGuard() { reset(); }

    OOSRecStruct* get() const { return record_; }
    OOSRecStruct* release()
    {
        OOSRecStruct* record = record_;
        record_ = nullptr;
        return record;
    }

private:
    void reset();

    OOSRecStruct* record_ = nullptr;
};

class OOSRecQueueImp : public RWBodyBase {
public:
    static constexpr size_t kMaxRecords = 51200;
    // A put waiting for room is woken once the queue is down to this.
    static constexpr size_t kResumeAt = kMaxRecords - kMaxRecords / 8;

    OOSRecQueueImp();
    ~OOSRecQueueImp() override;

    // Carves and fills one record; null only when it is larger than a
    // 32-bit length can hold.
    OOSRecStruct* newRec(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
                         const RowBuffer& target, uint8_t flag);
    void freeRec(OOSRecStruct* record);
    bool put(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
             const RowBuffer& target, uint8_t flag);
    OOSRec get();
    // True once count records or the end record are queued; waits for that
    // at most milliseconds (0: only looks). A cancellation point.
    bool waitFor(size_t count, unsigned long milliseconds);
    // Discards the queued records (their space goes back to the blocks).
    void flush();

    size_t entries() const;
    // Blocks in the list (tests look at how blocks are reused and freed).
    int blockCount() const;

private:
    // The queued records, oldest first, each owned by the queue; guarded by
    // queueLock_ with the two waiting flags.
    mutable RWMutexLock queueLock_;
    RWCondition notEmpty_;
    RWCondition notFull_;
    std::deque<OOSRecStruct*> records_;
    bool getWaiting_ = false;
    size_t getWants_ = 1; // records the waiting reader waits for
    bool putWaiting_ = false;
    // Guards the block list: newest and oldest block and, in every block,
    // the next free position, the retired flag and the live count. newRec
    // holds it only to choose and advance the space; filling the record
    // happens outside, as only the producer can reach it until it is queued.
    mutable RWCriticalSection blocksLock_;
    OOSRecBlock* newest_ = nullptr;
    OOSRecBlock* oldest_ = nullptr;
};

class OOSRecQueue : public RWHandleBase {
public:
    OOSRecQueue();
    explicit OOSRecQueue(OOSRecQueueImp* body) : RWHandleBase(body) { }

    OOSRecQueueImp& imp() const { return static_cast<OOSRecQueueImp&>(body()); }
};
