#pragma once
// The thread that packs and writes one agent connection's row checks, so
// that the deflate of each check (level 2 with a full flush, several µs a
// message) runs beside the thread that reads the answers and decides on
// them. The owner (the thread that reads the connection) appends each
// check's message to the open batch (add) and hands the batch over (flush);
// the thread packs the messages in order and writes them in chunks, so that
// the agent starts answering before the batch is out, and counts the checks
// written. Before the owner reads a check's answer it waits until the check
// was written (waitSent).
//
// A pack or write that fails, or a stop while a write waits for room,
// leaves the check it held and every later one unsent: nothing more is
// written and hasFailed() says so. stop drops the batches not begun, ends a
// write that waits and joins the thread; afterwards exactly the checks below
// getWritten() went out, and isInStep() says whether every frame went out
// whole. Handing batches over never allocates once the buffers have grown.
//
// While the thread runs only it packs and writes on the channel (see
// QVIpc::packAppend); it writes on its own duplicate of the socket, so a
// close by the reading side never leaves it writing on a reused descriptor.
// On a deflating connection a group large enough is cut into slices: the
// thread packs the first on the channel's stream while CheckDeflaters pack
// the others on streams of their own, and the frames are written slice by
// slice in the checks' order, the same bytes one stream would have packed.
// The thread holds two groups at once: it hands the next group's slices to
// the deflaters before it writes the frames of the one before, so that they
// never wait for its writes.
//
//   CheckSender sender(channel);
//   if (sender.start()) {
//       sender.add(message, length);                 // check 0
//       sender.flush();
//       if (sender.waitSent(0) == CheckSender::Written) ...read its answer...
//   }
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/korvessa2_0/agent/channel/CheckDeflater.h"
#include "app/korvessa2_0/agent/channel/QVIpc.h"
#include "platform/kit/RWCondition.h"
#include "platform/kit/RWMutexLock.h"
#include "platform/kit/RWTPCValQueue.h"
#include "platform/kit/RWThreadFunction.h"

class CheckSender {
public:
    enum Sent {
        Written, // the check went out whole
        NotSent, // it never will: a write failed or the sender stopped
        Cancelled // the caller's cancellation was asked for while it waited
    };

    explicit CheckSender(const QVIpc& channel);
    ~CheckSender();
    CheckSender(const CheckSender&) = delete;
    CheckSender& operator=(const CheckSender&) = delete;

    // Starts the thread on the open connection; false when there is none
    // (the owner then sends on its own thread).
    bool start();
    bool isRunning() const { return thread_.isValid() && !stopped_; }

    // Appends a check's message to the open batch: its number is getAdded()
    // before the call. False (nothing added) when there is no room.
    bool add(const void* message, int32_t length);
    uint64_t getAdded() const { return added_; }
    // Hands the open batch to the thread.
    void flush();
    // Waits until check number seq (handed over by a flush) was written or
    // will never be. A wait is a cancellation point.
    Sent waitSent(uint64_t seq);
    // A pack or write failed: no further check is written.
    bool hasFailed() const { return failed_.load(std::memory_order_acquire); }

    // Drops what was not begun, ends a waiting write and joins the thread.
    void stop();
    uint64_t getWritten() const { return written_.load(std::memory_order_acquire); }
    bool isInStep() const { return inStep_; }

private:
    // One hand-over: the messages, each as its length (native int32) and
    // bytes, of the checks first to first + count - 1.
    struct Batch {
        std::vector<char> bytes;
        uint64_t first = 0;
        uint32_t count = 0;
    };

    // Streams beside the channel's own that pack slices of a group. Two
    // (three streams a side) confirmed 6-7 % more records a second than one
    // on an idle 8-core machine, for the same CPU, and the same on four
    // cores; a third (four streams a side) was slower again: more threads
    // than cores wait for a core.
    static const int kDeflaters = 2;
    // The slice this thread packs against a deflater's, in percent: less
    // than even, since the thread also writes every slice.
    static const int kOwnShare = 80;
    static const int kMaxSlices = kDeflaters + 1;
    // Groups the thread holds at once: while it writes the frames of one,
    // the deflaters pack the next (one slice each per group).
    static const int kGroups = CheckDeflater::kSlices;

    // A group in the thread's hand, cut into slices in the checks' order;
    // each is packed on the channel's stream (deflater -1, when it is
    // written) or by a deflater (handed over when the group was taken).
    struct Group {
        Batch batch;
        uint32_t slices = 0;
        uint32_t next = 0; // the next slice to write
        bool handedOver = false; // the deflaters' slices went to them
        uint64_t bounds[kMaxSlices + 1] = {};
        const char* at[kMaxSlices] = {};
        int deflater[kMaxSlices] = {};
    };

    void run();
    // Takes further groups while there is room, waiting for one only when
    // the thread holds none.
    void takeGroups();
    // Cuts the group into slices and hands the deflaters theirs.
    void plan(Group& group);
    // Writes the group's next slice, or only awaits it once nothing more
    // may be written.
    void sendSlice(Group& group);
    // Hands the oldest group's buffers back.
    void retireOldest();
    // Packs the checks first to end - 1 (their messages from at) on the
    // channel's stream and writes them in chunks; with holdLast the last
    // chunk stays in frames_ for sendPacked to write. False when the checks
    // from end on must not be written (a failure or a stop).
    bool sendOwn(const char* at, uint64_t first, uint64_t end, bool holdLast);
    // Writes the frames held back (checks up to first), then those a deflater
    // packed of the checks from first; false as sendOwn.
    bool sendPacked(const CheckDeflater::Packed& packed, uint64_t first, uint64_t end);
    // Writes frames, the packed frames of the checks up to end, and empties
    // it; false when it failed.
    bool write(DYNBUF& frames, uint64_t end);
    // No check from seq on is written.
    void fail(uint64_t seq);

    QVIpc channel_;
    RWThreadFunction thread_;
    std::unique_ptr<CheckDeflater> deflaters_[kDeflaters];
    int deflaterCount_ = 0; // started
    Group groups_[kGroups]; // the thread's
    int groupFirst_ = 0;
    int groupCount_ = 0;
    int nextDeflater_ = 0; // the first deflater of the next group
    int socket_ = -1; // the thread's duplicate
    Batch open_;
    uint64_t added_ = 0;
    RWTPCValQueue<Batch> work_;
    RWTPCValQueue<Batch> spare_; // emptied batches, their buffers kept
    DYNBUF frames_{}; // packed and not yet written (the thread's)
    RWMutexLock mutex_;
    RWCondition sent_;
    std::atomic<uint64_t> written_{0};
    std::atomic<bool> failed_{false};
    uint64_t failedFrom_ = UINT64_MAX; // under mutex_
    std::atomic<bool> stopping_{false};
    bool stopped_ = false; // the owner's
    bool inStep_ = true; // the thread's until it is joined
};
