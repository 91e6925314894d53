// The reader of one row-hash query: a thread of its own steps one prepared
// SELECT on its own read-only connection, encodes each row straight into a
// reused block buffer and keeps up to kBlocksAhead full blocks queued ahead of
// the requests. The requesting thread takes a block, sends it, and gives it
// back to be filled again.
//
// Contract:
// - Blocks are preallocated and recycled: nothing is allocated, locked or
//   logged per row (the queues are touched once per block).
// - The stream ends with exactly one last block: an end block (no rows) or an
//   error block (code and message); next() then keeps answering it.
// - With a key order check, a row whose encoded keys sort before its
//   predecessor's by the server's comparator ends the stream with code 2.
// - stop() (and the destructor) ends the thread even while it waits for room.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agent/AgentDatabase.h"
#include "agent/RowEncoder.h"
#include "platform/kit/RWTPCValQueue.h"

struct RowBlock {
    std::unique_ptr<unsigned char[]> data;
    size_t capacity = 0;
    size_t used = 0;
    bool last = false; // end or error block
    int code = 0; // error code of an error block
    std::string message;
};

struct ReaderCounters {
    std::atomic<int64_t> rows{0};
    std::atomic<int64_t> rowBytes{0};
    std::atomic<int64_t> blocks{0};
    std::atomic<int64_t> fetchMicros{0};
};

class RowHashReader {
public:
    static const size_t kBlocksAhead = 3;

    RowHashReader(size_t blockBytes, const RowLayout& layout, bool truncateSpaces, bool checkOrder, bool nullsHigh,
                  std::vector<std::string> columnNames, std::string tableName);
    ~RowHashReader();

    // Takes over a prepared statement of its own connection and starts the thread.
    void start(std::unique_ptr<AgentDatabase> db, sqlite3_stmt* stmt);
    // The next block; the same last block again once the stream has ended.
    RowBlock* next();
    // Gives a block with rows back for refilling.
    void release(RowBlock* block);
    void stop();
    const ReaderCounters& counters() const { return counters_; }

private:
    void run();
    RowBlock* freeBlock();
    bool deliver(RowBlock* block);
    bool keysInOrder();
    void finish(int code, const std::string& message, RowBlock* partial);

    size_t blockBytes_;
    const RowLayout layout_;
    RowEncoder encoder_;
    bool checkOrder_;
    bool nullsHigh_;
    std::vector<int> compareTypes_;
    std::vector<std::string> previous_;
    std::vector<char> previousNull_;
    bool havePrevious_ = false;

    std::vector<std::unique_ptr<RowBlock>> blocks_;
    RowBlock lastBlock_;
    bool ended_ = false;
    RWTPCValQueue<RowBlock*> full_;
    RWTPCValQueue<RowBlock*> free_;
    std::atomic<bool> stopping_{false};
    std::unique_ptr<AgentDatabase> db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::thread thread_;
    ReaderCounters counters_;
};
