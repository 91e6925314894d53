#include "agent/RowHashReader.h"

#include <algorithm>
#include <cstring>

#include "agent/AgentClock.h"
#include "agent/FastBytes.h"
#include "platform/kit/RWTHRClosedException.h"
#include "qvlib/qvnet/ipclong.h"

namespace {

const unsigned long kWaitSliceMs = 200;
const char kKeyFunctionError[] = "a key value cannot be encoded by its format";
const char kOutOfOrder[] = "Rows out of key order: the database does not sort the key as the comparator does";

// Workers per reader. Encoding and hashing a row costs about half of
// stepping the statement to it, so two workers keep up with stored frames
// with room for wide rows, and each extra thread only adds wake-ups (CPU on
// the database host). Deflating costs more than stepping: a third worker.
const size_t kStoringWorkers = 2;
const size_t kDeflatingWorkers = 3;
// Frame batches per worker: one being filled while the last one is sent.
// The second one is made only when the first is still on its way when the
// worker needs it (see freeBatch).
const size_t kBatchesPerWorker = 2;
// Raw blocks are small so that the ones passing between the fetch thread and
// the workers stay in the caches: the fetch thread writes each value once and
// a worker reads it back soon after, never from memory. Each block handed on
// may wake a worker; at 256 KB the wake-ups cost less than half of what they
// do at 128 KB.
const size_t kRawBlockBytes = 256 * 1024;
// Raw blocks waiting per worker.
const size_t kInboxBlocks = 2;
// The first groups are small, so that the first rows reach the server
// after a fraction of a full block's fetch and encoding.
const size_t kFirstGroupBytes = 64 * 1024;
const size_t kSecondGroupBytes = 256 * 1024;
const size_t kNoFrame = size_t(-1);

// Adds the calling thread's CPU time to total when it goes out of scope.
struct ThreadCpuTally {
    std::atomic<int64_t>& total;
    ~ThreadCpuTally() { total += threadCpuMicros(); }
};

size_t workerCount(FramePacking packing)
{
    const unsigned cores = std::thread::hardware_concurrency();
    const size_t wanted = packing == FramePacking::Deflate ? kDeflatingWorkers : kStoringWorkers;
    return std::max<size_t>(1, std::min<size_t>(wanted, cores > 1 ? cores - 1 : 1));
}

} // namespace

void RowHashReader::Batch::clear()
{
    frames.clear();
    spans.clear();
    last = false;
    code = 0;
    message.clear();
}

void RowHashReader::Batch::end(int endCode, const std::string& text)
{
    last = true;
    code = endCode;
    message = text;
}

RowHashReader::Worker::Worker(const RowLayout& layout, bool truncateSpaces, bool nullsHigh,
                              const std::vector<std::string>& names, const std::string& table, size_t blockBytes,
                              size_t batchCount, FramePacking packing)
    : encoder(layout, truncateSpaces, names, table), order(layout, nullsHigh), values(layout.selected.size()),
      frameStart(kNoFrame), inbox(kInboxBlocks), freeBatches(batchCount), ready(batchCount)
{
    if (packing == FramePacking::Deflate) {
        compressor = std::make_unique<FrameCompressor>();
        rows.reset(new unsigned char[blockBytes]);
        capacity = blockBytes;
    }
    batches.reserve(batchCount);
}

RowHashReader::RowHashReader(size_t blockBytes, const RowLayout& layout, bool truncateSpaces, bool checkOrder,
                             bool nullsHigh, std::vector<std::string> columnNames, std::string tableName,
                             std::string replyText, FramePacking packing)
    : blockBytes_(blockBytes), layout_(layout), checkOrder_(checkOrder), packing_(packing),
      frameHead_(4 + IPCLONG_HEADER_LENGTH + replyText.size() + 1), replyText_(std::move(replyText)),
      columns_(int(layout.selected.size()))
{
    const size_t workers = workerCount(packing);
    for (size_t i = 0; i < workers; ++i)
        workers_.push_back(std::make_unique<Worker>(layout_, truncateSpaces, nullsHigh, columnNames, tableName,
                                                    blockBytes_, kBatchesPerWorker, packing));
    // Each worker may encode one raw block and have its inbox full; the
    // fetch thread fills one and starts the next. They are made as the
    // fetch thread needs them (see freeRawBlock).
    rawBlockLimit_ = (kInboxBlocks + 1) * workers + 2;
    rawBlocks_.reserve(rawBlockLimit_);
    rawMemory_ = std::make_unique<hugepages::Mapping>(rawBlockLimit_ * kRawBlockBytes);
    lastReply_.last = true;
}

RowHashReader::~RowHashReader()
{
    stop();
}

void RowHashReader::start(std::unique_ptr<AgentDatabase> db, sqlite3_stmt* stmt)
{
    db_ = std::move(db);
    stmt_ = stmt;
    for (size_t i = 0; i < workers_.size(); ++i)
        workers_[i]->thread = std::thread([this, i] { work(i); });
    fetchThread_ = std::thread([this] { fetch(); });
}

void RowHashReader::stop()
{
    stopping_ = true;
    rawFree_.close();
    for (auto& w : workers_) {
        w->inbox.close();
        w->freeBatches.close();
        w->ready.close();
    }
    if (fetchThread_.joinable())
        fetchThread_.join();
    for (auto& w : workers_)
        if (w->thread.joinable())
            w->thread.join();
    if (stmt_)
        sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    db_.reset();
}

// Waits in slices for a value; false once stopping or closed.
template <class T> bool RowHashReader::take(RWTPCValQueue<T>& queue, T& value)
{
    try {
        while (!queue.read(value, kWaitSliceMs))
            if (stopping_)
                return false;
        return true;
    } catch (const RWTHRClosedException&) {
        return false;
    }
}

// A value that is there at once; false when none is (or the queue is closed).
template <class T> bool RowHashReader::tryTake(RWTPCValQueue<T>& queue, T& value)
{
    try {
        return queue.tryRead(value);
    } catch (const RWTHRClosedException&) {
        return false;
    }
}

// Buffers are made when one is needed and every one made so far is in use,
// up to a fixed count: a read whose frames leave as fast as they are made
// cycles through two or three raw blocks and one batch per worker, and never
// touches the pages of the others (a first touch of a page costs 10-25 us of
// system time on the machines measured, a megabyte 3-6 ms). Where the frames
// wait for the server the pipeline fills up; its huge pages keep that cheap.
bool RowHashReader::freeRawBlock(RawRowBlock*& block)
{
    if (rawBlocks_.size() == rawBlockLimit_ || stopping_)
        return take(rawFree_, block);
    if (tryTake(rawFree_, block))
        return true;
    if (unsigned char* memory = rawMemory_->data())
        rawBlocks_.push_back(
            std::make_unique<RawRowBlock>(memory + rawBlocks_.size() * kRawBlockBytes, kRawBlockBytes));
    else
        rawBlocks_.push_back(std::make_unique<RawRowBlock>(kRawBlockBytes));
    block = rawBlocks_.back().get();
    return true;
}

bool RowHashReader::freeBatch(size_t index, Batch*& batch)
{
    Worker& me = *workers_[index];
    if (me.batches.size() == kBatchesPerWorker || stopping_)
        return take(me.freeBatches, batch);
    if (tryTake(me.freeBatches, batch))
        return true;
    // Stored frames are written in place, a block's rows at a time: huge
    // pages. Deflated ones fill about three quarters of what they reserve:
    // ordinary pages, touched only as they fill.
    me.batches.push_back(std::make_unique<Batch>(packing_ == FramePacking::Store));
    batch = me.batches.back().get();
    batch->frames.reserve(blockBytes_ + blockBytes_ / 2);
    batch->spans.reserve(8);
    batch->worker = index;
    return true;
}

template <class T> bool RowHashReader::put(RWTPCValQueue<T>& queue, T value)
{
    try {
        while (!queue.write(value, kWaitSliceMs))
            if (stopping_)
                return false;
        return true;
    } catch (const RWTHRClosedException&) {
        return false;
    }
}

void RowHashReader::endWith(int code, const std::string& message)
{
    lastReply_.code = code;
    lastReply_.message = message;
    ended_ = true;
}

const StreamReply& RowHashReader::next()
{
    while (!ended_) {
        if (current_ && frameIndex_ < current_->spans.size()) {
            const Batch::Span& span = current_->spans[frameIndex_++];
            reply_.frame = current_->frames.data() + span.offset;
            reply_.frameLength = span.length;
            reply_.messageLength = span.messageLength;
            reply_.payloadBytes = span.payloadBytes;
            return reply_;
        }
        if (current_) {
            // Every frame of the batch has been sent.
            if (current_->last)
                endWith(current_->code, current_->message);
            put(workers_[current_->worker]->freeBatches, current_);
            current_ = nullptr;
            continue;
        }
        Worker& from = *workers_[nextSequence_ % workers_.size()];
        if (!take(from.ready, current_)) {
            current_ = nullptr;
            endWith(2, "row-hash query stopped");
            break;
        }
        ++nextSequence_;
        frameIndex_ = 0;
    }
    return lastReply_;
}

ContentDigest RowHashReader::digest() const
{
    // Every worker handed its last batch to the requesting thread through its
    // ready queue before the end was taken: their digests are complete.
    ContentDigest sum;
    for (const auto& w : workers_)
        sum.merge(w->digest);
    return sum;
}

// The raw bytes of group n: about one full row-hash block's rows. Raw values
// and row images differ in size by table, so the ratio seen so far decides.
// The first groups are small.
size_t RowHashReader::groupTarget(uint64_t group) const
{
    if (group == 0)
        return kFirstGroupBytes;
    if (group == 1)
        return kSecondGroupBytes;
    const int64_t raw = rawBytesEncoded_.load(std::memory_order_relaxed);
    const int64_t images =
        counters_.rowBytes.load(std::memory_order_relaxed) + 4 * counters_.rows.load(std::memory_order_relaxed);
    // Until the workers have encoded a raw block, both count as the same
    // size, under the same floor: where the floor decides, the groups (and so
    // the frames) come out the same whether the workers were that quick or not.
    const double ratio = raw > 0 && images > 0 ? double(raw) / double(images) : 1.0;
    return std::max<size_t>(kRawBlockBytes / 2, size_t(double(blockBytes_) * 0.97 * ratio));
}

void RowHashReader::fetch()
{
    ThreadCpuTally tally{counters_.fetchCpuMicros};
    uint64_t group = 0;
    size_t target = groupTarget(0);
    size_t grouped = 0; // raw bytes of the group's blocks handed out so far
    RawRowBlock* block = nullptr;
    if (!freeRawBlock(block))
        return;
    block->clear();
    block->limitFill(target);
    int64_t started = nowMicros();
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
        if (block->append(stmt_, columns_))
            continue;
        RawRowBlock* following = nullptr;
        if (!freeRawBlock(following))
            return;
        following->clear();
        if (checkOrder_)
            following->appendLastRowOf(*block);
        grouped += block->used();
        block->endsGroup = grouped >= target;
        counters_.fetchMicros += nowMicros() - started;
        if (!put(workers_[group % workers_.size()]->inbox, block))
            return;
        started = nowMicros();
        if (block->endsGroup) {
            ++group;
            target = groupTarget(group);
            grouped = 0;
        }
        following->limitFill(std::min(kRawBlockBytes, target - grouped));
        block = following;
        if (halted_ || stopping_)
            return;
        block->append(stmt_, columns_); // always fits: the block holds no row of its own yet
    }
    counters_.fetchMicros += nowMicros() - started;
    block->last = true;
    if (rc != SQLITE_DONE) {
        const char* text = sqlite3_errmsg(db_->handle());
        const bool encoding = strcmp(text, kKeyFunctionError) == 0;
        block->code = encoding ? 4 : 2;
        block->message = std::string(encoding ? "A key value cannot be encoded: " : "Database error: ") + text;
    }
    put(workers_[group % workers_.size()]->inbox, block);
}

// A worker keeps one batch through a group's raw blocks and hands it on at
// the group's end (or the stream's).
void RowHashReader::work(size_t index)
{
    ThreadCpuTally tally{counters_.workerCpuMicros};
    Worker& me = *workers_[index];
    Batch* batch = nullptr;
    for (;;) {
        RawRowBlock* raw = nullptr;
        if (!take(me.inbox, raw))
            return;
        if (!batch) {
            if (!freeBatch(index, batch))
                return;
            batch->clear();
        }
        if (!batch->last)
            encodeBlock(me, *raw, *batch);
        const bool groupEnds = raw->endsGroup || raw->last || batch->last;
        if (groupEnds && !batch->last)
            flushFrame(me, *batch);
        if (raw->last && !batch->last)
            batch->end(raw->code, raw->message);
        put(rawFree_, raw);
        if (!groupEnds)
            continue;
        const bool last = batch->last;
        if (last)
            halted_ = true;
        if (!put(me.ready, batch) || last)
            return;
        batch = nullptr;
    }
}

// Ends the row-hash block being filled as one frame of the batch.
bool RowHashReader::flushFrame(Worker& worker, Batch& batch)
{
    if (worker.used == 0) {
        if (worker.frameStart != kNoFrame)
            batch.frames.resize(worker.frameStart);
        worker.frameStart = kNoFrame;
        return true;
    }
    size_t offset;
    const size_t messageLength = replyText_.size() + 1 + worker.used;
    if (worker.compressor) {
        offset = batch.frames.size();
        std::string error;
        if (!worker.compressor->build(replyText_, worker.rows.get(), worker.used, batch.frames, &error)) {
            worker.used = 0;
            batch.end(2, "Cannot compress a row-hash block: " + error);
            return false;
        }
    } else {
        offset = worker.frameStart;
        batch.frames.resize(worker.frameEnd);
        IPCLONG_putStoredHead(batch.frames.data() + offset, int32_t(messageLength));
        worker.frameStart = kNoFrame;
    }
    batch.spans.push_back(Batch::Span{offset, batch.frames.size() - offset, messageLength, worker.used});
    counters_.blocks += 1;
    worker.used = 0;
    return true;
}

// Room for the next row's need bytes in the block being filled, which is
// sent first when the row does not fit; null when that fails. A stored
// frame's rows are written where they travel: the frames grow to their
// reserved capacity at once, not row by row, and a flush cuts them back to
// the rows written.
inline unsigned char* RowHashReader::rowSpace(Worker& me, Batch& batch, size_t need)
{
    // The common case: a stored frame is open and the row fits its block
    // and the frames' size.
    if (me.frameStart != kNoFrame && me.used + need <= blockBytes_ && me.frameEnd + need <= batch.frames.size()) {
        unsigned char* p = batch.frames.data() + me.frameEnd;
        me.frameEnd += need;
        me.used += need;
        return p;
    }
    return newRowSpace(me, batch, need);
}

unsigned char* RowHashReader::newRowSpace(Worker& me, Batch& batch, size_t need)
{
    if (me.used > 0 && me.used + need > blockBytes_ && !flushFrame(me, batch))
        return nullptr;
    if (me.compressor) {
        if (need > me.capacity) { // one row larger than a block: grow this buffer once
            me.rows.reset(new unsigned char[need]);
            me.capacity = need;
        }
        unsigned char* p = me.rows.get() + me.used;
        me.used += need;
        return p;
    }
    FrameBytes& frames = batch.frames;
    if (me.frameStart == kNoFrame) {
        me.frameStart = frames.size();
        me.frameEnd = me.frameStart + frameHead_;
        frames.resize(std::max(frames.capacity(), me.frameEnd));
        memcpy(frames.data() + me.frameStart + 4 + IPCLONG_HEADER_LENGTH, replyText_.c_str(), replyText_.size() + 1);
    }
    const size_t at = me.frameEnd;
    if (at + need > frames.size())
        frames.resize(std::max(frames.capacity(), at + need));
    me.frameEnd = at + need;
    me.used += need;
    return frames.data() + at;
}

// Where the next row would go without sending the block being filled first,
// and the room there (what rowSpace would hand out at once): null when none.
inline unsigned char* RowHashReader::openRowSpace(Worker& me, Batch& batch, size_t* room) const
{
    if (me.used >= blockBytes_)
        return nullptr;
    size_t free = blockBytes_ - me.used;
    unsigned char* at;
    if (me.compressor) {
        at = me.rows.get() + me.used;
        free = std::min(free, me.capacity - me.used);
    } else {
        if (me.frameStart == kNoFrame || me.frameEnd >= batch.frames.size())
            return nullptr;
        at = batch.frames.data() + me.frameEnd;
        free = std::min(free, batch.frames.size() - me.frameEnd);
    }
    *room = free;
    return at;
}

// Takes need bytes at openRowSpace's place for the row written there.
inline void RowHashReader::takeRowSpace(Worker& me, size_t need)
{
    if (!me.compressor)
        me.frameEnd += need;
    me.used += need;
}

void RowHashReader::encodeBlock(Worker& me, const RawRowBlock& raw, Batch& batch)
{
    SqlValue* values = me.values.data();
    size_t offset = 0;
    size_t row = 0;
    me.order.reset();
    if (raw.firstRowIsContext) {
        // Encoded in its own block already; here it only sets the previous keys.
        offset = raw.read(0, columns_, values);
        if (me.encoder.prepare(values, false))
            me.order.next(me.encoder);
        row = 1;
    }
    int64_t rows = 0, rowBytes = 0;
    for (; row < raw.rows(); ++row) {
        offset = raw.read(offset, columns_, values);
        // Most rows: the length and the image written where the frame (or
        // the block to deflate) carries them, in one pass.
        size_t room = 0;
        unsigned char* at = openRowSpace(me, batch, &room);
        if (const size_t length =
                at && room > 4 ? me.encoder.writeCommonRow(values, reinterpret_cast<char*>(at + 4), room - 4) : 0) {
            if (checkOrder_ && !me.order.next(me.encoder)) {
                if (flushFrame(me, batch))
                    batch.end(2, kOutOfOrder);
                break;
            }
            putBigEndian32(at, uint32_t(length));
            takeRowSpace(me, 4 + length);
            if (digest_)
                me.digest.add(at + 4, length);
            ++rows;
            rowBytes += int64_t(length);
            continue;
        }
        if (!me.encoder.prepare(values, false)) {
            if (flushFrame(me, batch))
                batch.end(4, me.encoder.error());
            break;
        }
        if (checkOrder_ && !me.order.next(me.encoder)) {
            if (flushFrame(me, batch))
                batch.end(2, kOutOfOrder);
            break;
        }
        // The length and the image, written where the frame carries them.
        const size_t length = me.encoder.imageSize();
        unsigned char* p = rowSpace(me, batch, 4 + length);
        if (!p)
            break;
        putBigEndian32(p, uint32_t(length));
        me.encoder.writeImage(reinterpret_cast<char*>(p + 4));
        if (digest_)
            me.digest.add(p + 4, length);
        ++rows;
        rowBytes += int64_t(length);
    }
    counters_.rows += rows;
    counters_.rowBytes += rowBytes;
    rawBytesEncoded_ += int64_t(raw.used());
}
