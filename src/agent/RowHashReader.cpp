#include "agent/RowHashReader.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/kit/RWTHRClosedException.h"

namespace {

const unsigned long kWaitSliceMs = 200;
const char kKeyFunctionError[] = "a key value cannot be encoded by its format";
const char kOutOfOrder[] = "Rows out of key order: the database does not sort the key as the comparator does";

// Workers per reader: stepping the statement costs about as much as encoding
// and compressing its rows on two threads; a third keeps up when rows are wide.
const size_t kWorkers = 3;
// Frame batches per worker: one being filled while the last one is sent.
const size_t kBatchesPerWorker = 2;
// The first raw blocks are small, so that the first rows reach the server
// after a fraction of a full block's fetch, encoding and compression.
const size_t kFirstBlockBytes = 64 * 1024;
const size_t kSecondBlockBytes = 256 * 1024;

int64_t nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

size_t workerCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::max<size_t>(1, std::min<size_t>(kWorkers, cores > 1 ? cores - 1 : 1));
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
                              size_t batchCount, FrameCompressor::Packing packing)
    : encoder(layout, truncateSpaces, names, table), order(layout, nullsHigh), compressor(packing),
      values(layout.selected.size()),
      rows(new unsigned char[blockBytes]), capacity(blockBytes), inbox(1), freeBatches(batchCount), ready(batchCount)
{
    for (size_t i = 0; i < batchCount; ++i) {
        batches.push_back(std::make_unique<Batch>());
        batches.back()->frames.reserve(blockBytes + blockBytes / 2);
        batches.back()->spans.reserve(8);
        freeBatches.write(batches.back().get());
    }
}

RowHashReader::RowHashReader(size_t blockBytes, const RowLayout& layout, bool truncateSpaces, bool checkOrder,
                             bool nullsHigh, std::vector<std::string> columnNames, std::string tableName,
                             std::string replyText, FrameCompressor::Packing packing)
    : blockBytes_(blockBytes), layout_(layout), checkOrder_(checkOrder), replyText_(std::move(replyText)),
      columns_(int(layout.selected.size()))
{
    const size_t workers = workerCount();
    for (size_t i = 0; i < workers; ++i) {
        workers_.push_back(std::make_unique<Worker>(layout_, truncateSpaces, nullsHigh, columnNames, tableName,
                                                    blockBytes_, kBatchesPerWorker, packing));
        for (auto& batch : workers_.back()->batches)
            batch->worker = i;
    }
    // Raw values take more room than their row images: two row-hash blocks'
    // worth per raw block. Each worker may hold one and have one waiting; the
    // fetch thread fills one and starts the next.
    for (size_t i = 0; i < 2 * workers + 2; ++i) {
        rawBlocks_.push_back(std::make_unique<RawRowBlock>(2 * blockBytes_));
        rawFree_.write(rawBlocks_.back().get());
    }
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

// Sizes a raw block so that its rows make about one full row-hash block:
// raw values and row images differ in size by table, so the ratio seen so
// far decides. The first blocks are small.
void RowHashReader::limitFill(RawRowBlock& block, uint64_t sequence) const
{
    if (sequence == 0) {
        block.limitFill(kFirstBlockBytes);
        return;
    }
    if (sequence == 1) {
        block.limitFill(kSecondBlockBytes);
        return;
    }
    const int64_t raw = rawBytesEncoded_.load(std::memory_order_relaxed);
    const int64_t images =
        counters_.rowBytes.load(std::memory_order_relaxed) + 4 * counters_.rows.load(std::memory_order_relaxed);
    if (raw > 0 && images > 0)
        block.limitFill(size_t(double(blockBytes_) * 0.97 * double(raw) / double(images)));
}

void RowHashReader::fetch()
{
    uint64_t sequence = 0;
    RawRowBlock* block = nullptr;
    if (!take(rawFree_, block))
        return;
    block->clear();
    limitFill(*block, sequence);
    int64_t started = nowMicros();
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
        if (block->append(stmt_, columns_))
            continue;
        RawRowBlock* following = nullptr;
        if (!take(rawFree_, following))
            return;
        following->clear();
        limitFill(*following, sequence + 1);
        if (checkOrder_)
            following->appendLastRowOf(*block);
        counters_.fetchMicros += nowMicros() - started;
        if (!put(workers_[sequence % workers_.size()]->inbox, block))
            return;
        started = nowMicros();
        ++sequence;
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
    put(workers_[sequence % workers_.size()]->inbox, block);
}

void RowHashReader::work(size_t index)
{
    Worker& me = *workers_[index];
    for (;;) {
        RawRowBlock* raw = nullptr;
        Batch* batch = nullptr;
        if (!take(me.inbox, raw))
            return;
        if (!take(me.freeBatches, batch))
            return;
        batch->clear();
        encodeBlock(me, *raw, *batch);
        if (raw->last && !batch->last)
            batch->end(raw->code, raw->message);
        put(rawFree_, raw);
        const bool last = batch->last;
        if (last)
            halted_ = true;
        if (!put(me.ready, batch) || last)
            return;
    }
}

// Compresses the rows gathered so far into one frame of the batch.
bool RowHashReader::flushFrame(Worker& worker, Batch& batch)
{
    if (worker.used == 0)
        return true;
    const size_t offset = batch.frames.size();
    std::string error;
    if (!worker.compressor.build(replyText_, worker.rows.get(), worker.used, batch.frames, &error)) {
        batch.end(2, "Cannot compress a row-hash block: " + error);
        return false;
    }
    batch.spans.push_back(
        Batch::Span{offset, batch.frames.size() - offset, replyText_.size() + 1 + worker.used, worker.used});
    counters_.blocks += 1;
    worker.used = 0;
    return true;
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
        if (me.encoder.encode(values, false))
            me.order.next(me.encoder);
        row = 1;
    }
    int64_t rows = 0, rowBytes = 0;
    for (; row < raw.rows(); ++row) {
        offset = raw.read(offset, columns_, values);
        if (!me.encoder.encode(values, false)) {
            if (flushFrame(me, batch))
                batch.end(4, me.encoder.error());
            break;
        }
        if (checkOrder_ && !me.order.next(me.encoder)) {
            if (flushFrame(me, batch))
                batch.end(2, kOutOfOrder);
            break;
        }
        const std::string& image = me.encoder.image();
        const size_t need = 4 + image.size();
        if (me.used + need > me.capacity) {
            if (!flushFrame(me, batch))
                break;
            if (need > me.capacity) { // one row larger than a block: grow this buffer once
                me.rows.reset(new unsigned char[need]);
                me.capacity = need;
            }
        }
        unsigned char* p = me.rows.get() + me.used;
        const uint32_t length = uint32_t(image.size());
        p[0] = uint8_t(length >> 24);
        p[1] = uint8_t(length >> 16);
        p[2] = uint8_t(length >> 8);
        p[3] = uint8_t(length);
        memcpy(p + 4, image.data(), image.size());
        if (digest_)
            me.digest.add(image.data(), image.size());
        me.used += need;
        ++rows;
        rowBytes += int64_t(image.size());
    }
    if (!batch.last)
        flushFrame(me, batch);
    me.used = 0;
    counters_.rows += rows;
    counters_.rowBytes += rowBytes;
    rawBytesEncoded_ += int64_t(raw.used());
}
