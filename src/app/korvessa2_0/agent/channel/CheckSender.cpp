#include "app/korvessa2_0/agent/channel/CheckSender.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <exception>

#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWTHRClosedException.h"
#include "qvlib/qvnet/ipc.h"

namespace {

// Frames written at once: the agent starts on the first checks of a batch
// while the later ones are packed, and a write costs one system call for
// many checks.
const int32_t kChunkBytes = 64 * 1024;
const uint64_t kChunkChecks = 128;
// The fewest checks a slice packed on a stream of its own holds: below it
// the hand-over costs more than the deflate it moves.
const uint32_t kSliceChecks = 8;

} // namespace

CheckSender::CheckSender(const QVIpc& channel) : channel_(channel), sent_(mutex_)
{
    DYNBUF_init(&frames_, kChunkBytes * 2, 0);
}

CheckSender::~CheckSender()
{
    stop();
    for (std::unique_ptr<CheckDeflater>& deflater : deflaters_)
        deflater.reset();
    DYNBUF_free(&frames_, 0);
}

bool CheckSender::start()
{
    const int s = channel_.getSocket();
    if (s <= 0 || thread_.isValid() || !frames_.data)
        return false;
    socket_ = fcntl(s, F_DUPFD_CLOEXEC, 3);
    if (socket_ < 0)
        return false;
    // Without deflaters (none could start) the thread packs every check.
    for (int i = 0; i < kDeflaters && channel_.isCompressing(); ++i) {
        try {
            deflaters_[deflaterCount_].reset(new CheckDeflater(stopping_));
        } catch (const std::bad_alloc&) {
            break;
        }
        if (!deflaters_[deflaterCount_]->start()) {
            deflaters_[deflaterCount_].reset();
            break;
        }
        ++deflaterCount_;
    }
    try {
        thread_ = RWThreadFunction::make([this]() { run(); });
        thread_.start();
    } catch (const std::exception&) {
        thread_ = RWThreadFunction();
        ::close(socket_);
        socket_ = -1;
        return false;
    }
    return true;
}

bool CheckSender::add(const void* message, int32_t length)
{
    const size_t at = open_.bytes.size();
    try {
        open_.bytes.resize(at + sizeof length + size_t(length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::memcpy(open_.bytes.data() + at, &length, sizeof length);
    if (length > 0)
        std::memcpy(open_.bytes.data() + at + sizeof length, message, size_t(length));
    if (open_.count == 0)
        open_.first = added_;
    ++open_.count;
    ++added_;
    return true;
}

void CheckSender::flush()
{
    if (open_.count == 0)
        return;
    if (stopped_) {
        // Never sent: waitSent answers NotSent for these.
        open_.bytes.clear();
        open_.count = 0;
        return;
    }
    Batch next;
    if (spare_.tryRead(next)) {
        next.bytes.clear();
        next.count = 0;
    }
    work_.write(std::move(open_));
    open_ = std::move(next);
}

CheckSender::Sent CheckSender::waitSent(uint64_t seq)
{
    assert(stopped_ || seq < added_ - open_.count); // handed over
    if (seq < written_.load(std::memory_order_acquire))
        return Written;
    RWMutexLock::LockGuard hold(mutex_);
    for (;;) {
        if (seq < written_.load(std::memory_order_acquire))
            return Written;
        if (seq >= failedFrom_ || stopped_)
            return NotSent;
        if (rwCancellationPending())
            return Cancelled;
        sent_.wait();
    }
}

void CheckSender::stop()
{
    if (!thread_.isValid() || stopped_)
        return;
    stopping_.store(true);
    work_.flush();
    work_.close();
    // A write that waits for room in the socket ends at its next slice.
    thread_.requestCancellation();
    while (thread_.join(500) != RW_THR_COMPLETED) { }
    // The thread awaited every slice it handed over: the deflaters are idle.
    for (int i = 0; i < deflaterCount_; ++i)
        deflaters_[i]->stop();
    ::close(socket_);
    socket_ = -1;
    stopped_ = true;
    // Checks still in the open group never go either.
    open_.bytes.clear();
    open_.count = 0;
    // The connection closes when its owner lets it go.
    channel_ = QVIpc();
    RWMutexLock::LockGuard hold(mutex_);
    const uint64_t written = written_.load();
    if (written < failedFrom_)
        failedFrom_ = written;
}

void CheckSender::run()
{
    // Named so that per-thread figures show the senders beside "korv-confirm".
    pthread_setname_np(pthread_self(), "korv-checksend");
    try {
        for (;;) {
            takeGroups();
            Group& group = groups_[groupFirst_];
            try {
                sendSlice(group);
            } catch (const std::exception&) {
                fail(written_.load());
            }
            if (group.next == group.slices)
                retireOldest();
        }
    } catch (const RWTHRClosedException&) {
        // stopped
    } catch (const RWCancellation&) {
        // stopped while it waited for a batch
    }
    // Every slice handed over is awaited, written or not: its messages are
    // the group's, whose buffer goes back to the owner.
    while (groupCount_ > 0) {
        Group& group = groups_[groupFirst_];
        while (group.next < group.slices)
            sendSlice(group);
        retireOldest();
    }
}

void CheckSender::takeGroups()
{
    while (groupCount_ < kGroups) {
        Batch batch;
        if (groupCount_ == 0)
            batch = work_.read();
        else if (!work_.tryRead(batch))
            return;
        Group& group = groups_[(groupFirst_ + groupCount_) % kGroups];
        ++groupCount_;
        group.batch = std::move(batch);
        plan(group);
    }
}

void CheckSender::plan(Group& group)
{
    const uint32_t count = group.batch.count;
    const uint64_t first = group.batch.first;
    group.next = 0;
    group.handedOver = false;
    // The first slice is this thread's; a small group, or one without
    // deflaters, is its alone.
    uint32_t slices = 1;
    if (deflaterCount_ > 0 && count >= 2 * kSliceChecks)
        slices = std::min(uint32_t(deflaterCount_) + 1, count / kSliceChecks);
    group.slices = slices;
    // Each deflater's slice weighs 100, this thread's kOwnShare.
    const uint64_t total = kOwnShare + 100 * uint64_t(slices - 1);
    group.bounds[0] = first;
    for (uint32_t i = 1; i < slices; ++i)
        group.bounds[i] = first + uint64_t(count) * (kOwnShare + 100 * uint64_t(i - 1)) / total;
    group.bounds[slices] = first + count;
    const char* at = group.batch.bytes.data();
    for (uint32_t slice = 0; slice < slices; ++slice) {
        group.at[slice] = at;
        group.deflater[slice] = slice == 0 ? -1 : nextDeflater_;
        if (slice > 0)
            nextDeflater_ = (nextDeflater_ + 1) % deflaterCount_;
        // Past the slice's messages to the next one's.
        for (uint64_t seq = group.bounds[slice]; seq < group.bounds[slice + 1] && slice + 1 < slices; ++seq) {
            int32_t length = 0;
            std::memcpy(&length, at, sizeof length);
            at += sizeof length + size_t(length);
        }
    }
    if (failed_.load() || stopping_.load())
        return;
    group.handedOver = true;
    for (uint32_t slice = 1; slice < slices; ++slice)
        deflaters_[group.deflater[slice]]->pack(group.at[slice],
                                                uint32_t(group.bounds[slice + 1] - group.bounds[slice]));
}

void CheckSender::sendSlice(Group& group)
{
    const uint32_t i = group.next++;
    const uint64_t first = group.bounds[i];
    const uint64_t end = group.bounds[i + 1];
    if (group.deflater[i] < 0) {
        // The last frames of a slice followed by a deflater's go out with
        // that slice's frames: one write and one wake-up of the agent for
        // the two.
        if (group.handedOver)
            sendOwn(group.at[i], first, end, group.next < group.slices);
        return;
    }
    if (!group.handedOver) {
        frames_.length = 0;
        return;
    }
    CheckDeflater& deflater = *deflaters_[group.deflater[i]];
    const CheckDeflater::Packed packed = deflater.waitPacked();
    // The slice goes back to the deflater even when its write throws.
    struct Release {
        CheckDeflater& deflater;
        ~Release() { deflater.release(); }
    } release{deflater};
    sendPacked(packed, first, end);
}

void CheckSender::retireOldest()
{
    Batch& batch = groups_[groupFirst_].batch;
    batch.bytes.clear();
    batch.count = 0;
    spare_.write(std::move(batch));
    groupFirst_ = (groupFirst_ + 1) % kGroups;
    --groupCount_;
}

bool CheckSender::sendOwn(const char* at, uint64_t first, uint64_t end, bool holdLast)
{
    frames_.length = 0;
    for (uint64_t seq = first; seq < end; ++seq) {
        if (failed_.load() || stopping_.load()) {
            frames_.length = 0;
            return false;
        }
        int32_t length = 0;
        std::memcpy(&length, at, sizeof length);
        at += sizeof length;
        char error[200];
        if (!channel_.packAppend(at, length, &frames_, error, sizeof error)) {
            // The checks packed before it still go out.
            if (write(frames_, seq))
                fail(seq);
            return false;
        }
        at += length;
        if ((frames_.length >= kChunkBytes || seq + 1 - written_.load() >= kChunkChecks) && !write(frames_, seq + 1))
            return false;
    }
    return holdLast || write(frames_, end);
}

bool CheckSender::sendPacked(const CheckDeflater::Packed& packed, uint64_t first, uint64_t end)
{
    if (failed_.load() || stopping_.load()) {
        frames_.length = 0; // the frames held back go neither
        return false;
    }
    channel_.countPacked(int32_t(packed.whole), packed.payloadBytes, packed.wireBytes);
    // Frames held back from the slice before (the checks up to first) lead.
    DYNBUF* frames = packed.frames;
    if (frames_.length > 0) {
        if (packed.frames->length > 0 && DYNBUF_append(&frames_, packed.frames->data, packed.frames->length) < 0) {
            // No room to join them: the two go in two writes.
            if (!write(frames_, first))
                return false;
        } else {
            packed.frames->length = 0;
            frames = &frames_;
        }
    }
    if (first + packed.whole < end) {
        // The checks packed before the one that failed still go out (not
        // when packing stopped for a stop).
        if (stopping_.load()) {
            frames->length = 0;
            return false;
        }
        if (write(*frames, first + packed.whole))
            fail(first + packed.whole);
        return false;
    }
    return write(*frames, end);
}

bool CheckSender::write(DYNBUF& frames, uint64_t end)
{
    if (frames.length > 0) {
        int32_t sent = 0;
        char error[100];
        const int result = IPC_send_socket(socket_, frames.data, frames.length, &sent, error, sizeof error);
        const bool whole = sent == frames.length;
        frames.length = 0;
        if (result != IPC_ERR_NONE) {
            // Part of a frame may have gone: the stream is out of step.
            if (sent > 0 && !whole)
                inStep_ = false;
            fail(written_.load());
            return false;
        }
    }
    RWMutexLock::LockGuard hold(mutex_);
    written_.store(end, std::memory_order_release);
    sent_.signal();
    return true;
}

void CheckSender::fail(uint64_t seq)
{
    RWMutexLock::LockGuard hold(mutex_);
    if (seq < failedFrom_)
        failedFrom_ = seq;
    failed_.store(true, std::memory_order_release);
    sent_.signal();
}
