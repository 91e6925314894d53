#include "app/korvessa2_0/agent/channel/CheckSender.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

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

} // namespace

CheckSender::CheckSender(const QVIpc& channel) : channel_(channel), sent_(mutex_)
{
    DYNBUF_init(&frames_, kChunkBytes * 2, 0);
}

CheckSender::~CheckSender()
{
    stop();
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
            Batch batch = work_.read();
            try {
                send(batch);
            } catch (const std::exception&) {
                fail(written_.load());
            }
            batch.bytes.clear();
            batch.count = 0;
            spare_.write(std::move(batch));
        }
    } catch (const RWTHRClosedException&) {
        // stopped
    } catch (const RWCancellation&) {
        // stopped while it waited for a batch
    }
}

void CheckSender::send(Batch& batch)
{
    const char* at = batch.bytes.data();
    const uint64_t end = batch.first + batch.count;
    frames_.length = 0;
    for (uint64_t seq = batch.first; seq < end; ++seq) {
        if (failed_.load() || stopping_.load())
            return;
        int32_t length = 0;
        std::memcpy(&length, at, sizeof length);
        at += sizeof length;
        char error[200];
        if (!channel_.packAppend(at, length, &frames_, error, sizeof error)) {
            // The checks packed before it still go out.
            if (write(seq))
                fail(seq);
            return;
        }
        at += length;
        if ((frames_.length >= kChunkBytes || seq + 1 - written_.load() >= kChunkChecks) && !write(seq + 1))
            return;
    }
    write(end);
}

bool CheckSender::write(uint64_t end)
{
    if (frames_.length > 0) {
        int32_t sent = 0;
        char error[100];
        const int result = IPC_send_socket(socket_, frames_.data, frames_.length, &sent, error, sizeof error);
        const bool whole = sent == frames_.length;
        frames_.length = 0;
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
