#include "agent/RowHashReader.h"

#include <chrono>
#include <cstring>

#include "app/korvessa/colcmp.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"
#include "platform/kit/RWTHRClosedException.h"

namespace {

const unsigned long kWaitSliceMs = 200;
const char kKeyFunctionError[] = "a key value cannot be encoded by its format";

int64_t nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

RowHashReader::RowHashReader(size_t blockBytes, const RowLayout& layout, bool truncateSpaces, bool checkOrder,
                             bool nullsHigh, std::vector<std::string> columnNames, std::string tableName)
    : blockBytes_(blockBytes), layout_(layout),
      encoder_(layout_, truncateSpaces, std::move(columnNames), std::move(tableName)), checkOrder_(checkOrder),
      nullsHigh_(nullsHigh), previous_(layout.keyCount), previousNull_(layout.keyCount, 0), full_(kBlocksAhead)
{
    for (size_t i = 0; i < layout_.keyCount; ++i)
        compareTypes_.push_back(compTypeOfFormat(layout_.image[i].format));
    for (size_t i = 0; i < kBlocksAhead + 1; ++i) {
        blocks_.push_back(std::make_unique<RowBlock>());
        RowBlock* b = blocks_.back().get();
        b->data.reset(new unsigned char[blockBytes_]);
        b->capacity = blockBytes_;
        free_.write(b);
    }
    lastBlock_.last = true;
}

RowHashReader::~RowHashReader()
{
    stop();
}

void RowHashReader::start(std::unique_ptr<AgentDatabase> db, sqlite3_stmt* stmt)
{
    db_ = std::move(db);
    stmt_ = stmt;
    thread_ = std::thread([this] { run(); });
}

void RowHashReader::stop()
{
    stopping_ = true;
    full_.close();
    free_.close();
    if (thread_.joinable())
        thread_.join();
    if (stmt_)
        sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    db_.reset();
}

RowBlock* RowHashReader::next()
{
    if (ended_)
        return &lastBlock_;
    RowBlock* b = nullptr;
    try {
        while (!full_.read(b, kWaitSliceMs)) { }
    } catch (const RWTHRClosedException&) {
        lastBlock_.code = 2;
        lastBlock_.message = "row-hash query stopped";
        ended_ = true;
        return &lastBlock_;
    }
    if (b->last) {
        // The stream's last answer is kept, so that later requests get it again.
        lastBlock_.code = b->code;
        lastBlock_.message = b->message;
        ended_ = true;
        return &lastBlock_;
    }
    return b;
}

void RowHashReader::release(RowBlock* block)
{
    if (block == &lastBlock_ || block->last)
        return;
    block->used = 0;
    try {
        free_.write(block);
    } catch (const RWTHRClosedException&) { }
}

RowBlock* RowHashReader::freeBlock()
{
    RowBlock* b = nullptr;
    while (!free_.read(b, kWaitSliceMs))
        if (stopping_)
            return nullptr;
    return b;
}

bool RowHashReader::deliver(RowBlock* block)
{
    while (!full_.write(block, kWaitSliceMs))
        if (stopping_)
            return false;
    counters_.blocks += 1;
    return true;
}

// The current row's keys against the previous row's, by the server's
// comparator; then the current keys become the previous ones.
bool RowHashReader::keysInOrder()
{
    const size_t n = layout_.keyCount;
    bool inOrder = true;
    if (havePrevious_) {
        C_ColumnValue source[64], target[64];
        int types[64];
        int slots = int(n < 64 ? n : 64);
        for (int i = 0; i < slots; ++i) {
            const std::string* current = encoder_.keyValue(size_t(i));
            source[i] = C_ColumnValue{previousNull_[i] || previous_[i].empty()
                                          ? nullptr
                                          : reinterpret_cast<const unsigned char*>(previous_[i].data()),
                                      previousNull_[i] ? int(COLCMP_NULL_LENGTH) : int(previous_[i].size()), 1, i};
            target[i] = C_ColumnValue{
                !current || current->empty() ? nullptr : reinterpret_cast<const unsigned char*>(current->data()),
                current ? int(current->size()) : int(COLCMP_NULL_LENGTH), 1, i};
            types[i] = compareTypes_[i];
        }
        C_ColumnLocator locator{};
        locator.count = slots;
        locator.sourceValues = source;
        locator.targetValues = target;
        locator.compareTypes = types;
        locator.rowHashSlot = -1;
        inOrder = COLCMP_compareRows(&locator, nullptr, nullsHigh_ ? 1 : 0) <= 0;
    }
    for (size_t i = 0; i < n; ++i) {
        const std::string* current = encoder_.keyValue(i);
        previousNull_[i] = current == nullptr;
        if (current)
            previous_[i].assign(*current);
    }
    havePrevious_ = true;
    return inOrder;
}

void RowHashReader::finish(int code, const std::string& message, RowBlock* partial)
{
    if (partial && partial->used > 0) {
        if (!deliver(partial))
            return;
    }
    RowBlock* last = partial && partial->used == 0 ? partial : freeBlock();
    if (!last)
        return;
    last->used = 0;
    last->last = true;
    last->code = code;
    last->message = message;
    deliver(last);
}

void RowHashReader::run()
{
    try {
        RowBlock* block = freeBlock();
        if (!block)
            return;
        int64_t started = nowMicros();
        int64_t rows = 0, rowBytes = 0;
        int rc;
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
            if (!encoder_.encode(stmt_, false)) {
                finish(4, encoder_.error(), block);
                return;
            }
            if (checkOrder_ && !keysInOrder()) {
                finish(2, "Rows out of key order: the database does not sort the key as the comparator does", block);
                return;
            }
            const std::string& image = encoder_.image();
            size_t need = 4 + image.size();
            if (block->used + need > block->capacity) {
                if (block->used > 0) {
                    counters_.fetchMicros += nowMicros() - started;
                    counters_.rows += rows;
                    counters_.rowBytes += rowBytes;
                    rows = rowBytes = 0;
                    if (!deliver(block))
                        return;
                    block = freeBlock();
                    if (!block)
                        return;
                    started = nowMicros();
                }
                if (need > block->capacity) { // one row larger than a block: grow this buffer once
                    block->data.reset(new unsigned char[need]);
                    block->capacity = need;
                }
            }
            unsigned char* p = block->data.get() + block->used;
            uint32_t length = uint32_t(image.size());
            p[0] = uint8_t(length >> 24);
            p[1] = uint8_t(length >> 16);
            p[2] = uint8_t(length >> 8);
            p[3] = uint8_t(length);
            memcpy(p + 4, image.data(), image.size());
            block->used += need;
            ++rows;
            rowBytes += int64_t(image.size());
        }
        counters_.fetchMicros += nowMicros() - started;
        counters_.rows += rows;
        counters_.rowBytes += rowBytes;
        if (rc != SQLITE_DONE) {
            const char* text = sqlite3_errmsg(db_->handle());
            bool encoding = strcmp(text, kKeyFunctionError) == 0;
            finish(encoding ? 4 : 2,
                   std::string(encoding ? "A key value cannot be encoded: " : "Database error: ") + text, block);
            return;
        }
        finish(0, std::string(), block);
    } catch (const RWTHRClosedException&) {
        // stopped while waiting for room or a free block
    }
}
