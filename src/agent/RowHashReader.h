// The reader of one row-hash query, as a pipeline of threads so that stepping
// the statement is the only work on the critical path:
// - the fetch thread steps one prepared SELECT on its own read-only
//   connection and copies each row's values into small recycled raw blocks,
//   which stay in the caches while they pass between threads;
// - worker threads take the raw blocks in groups (group n goes to worker
//   n % workers; a group's rows make about one row-hash block), encode and
//   hash the rows, check their key order and write them into whole reply
//   frames: stored (rows written in place) or deflated;
// - the requesting thread takes the frames in group order and sends them.
//
// Contract:
// - Raw blocks and frame batches are made when the pipeline first needs one
//   more (up to a fixed count) and recycled: nothing is allocated, locked or
//   logged per row (queues are touched once per block).
// - Row-hash blocks hold whole rows and at most blockBytes bytes unless one
//   row is larger.
// - The stream ends with exactly one last reply: the end (code 0) or an error
//   (code and message); next() then keeps answering it.
// - With a key order check, a row whose encoded keys sort before its
//   predecessor's by the server's comparator ends the stream with code 2; each
//   raw block after the first starts with its predecessor's last row so that
//   the check spans blocks.
// - stop() (and the destructor) ends every thread, even while one waits.
// - With collectDigest(), every row encoded is folded into the workers'
//   content digests; digest() sums them once next() has given the end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agent/AgentDatabase.h"
#include "agent/ContentDigest.h"
#include "agent/FrameCompressor.h"
#include "agent/HugePages.h"
#include "agent/KeyOrderCheck.h"
#include "agent/RawRowBlock.h"
#include "agent/RowEncoder.h"
#include "platform/kit/RWTPCValQueue.h"

// How the reader's frames carry their rows: as they are, or deflated (fewer
// bytes on the wire for several times the CPU).
enum class FramePacking { Store, Deflate };

// One reply of the stream: a whole wire frame, or the stream's last answer.
struct StreamReply {
    const unsigned char* frame = nullptr;
    size_t frameLength = 0;
    size_t messageLength = 0; // what the frame carries once inflated
    size_t payloadBytes = 0; // row-hash bytes in it
    bool last = false;
    int code = 0; // error code of the last answer, 0 for the end
    std::string message;
};

struct ReaderCounters {
    std::atomic<int64_t> rows{0};
    std::atomic<int64_t> rowBytes{0};
    std::atomic<int64_t> blocks{0};
    std::atomic<int64_t> fetchMicros{0};
    // CPU time of the fetch thread and of the workers, added as each ends.
    std::atomic<int64_t> fetchCpuMicros{0};
    std::atomic<int64_t> workerCpuMicros{0};
};

class RowHashReader {
public:
    // replyText is the document every block reply carries before its rows;
    // packing says whether the frames are deflated or stored.
    RowHashReader(size_t blockBytes, const RowLayout& layout, bool truncateSpaces, bool checkOrder, bool nullsHigh,
                  std::vector<std::string> columnNames, std::string tableName, std::string replyText,
                  FramePacking packing);
    ~RowHashReader();

    // Takes over a prepared statement of its own connection and starts the threads.
    void start(std::unique_ptr<AgentDatabase> db, sqlite3_stmt* stmt);
    // The next reply; valid until the next call. The same last reply again
    // once the stream has ended.
    const StreamReply& next();
    void stop();
    const ReaderCounters& counters() const { return counters_; }
    // Call before start().
    void collectDigest() { digest_ = true; }
    // The digest of every row read; only after next() gave the end with code 0.
    ContentDigest digest() const;

private:
    // The frames of one group's rows, with where each lies.
    struct Batch {
        struct Span {
            size_t offset, length, messageLength, payloadBytes;
        };
        explicit Batch(bool hugePages) : frames(UninitialisedAllocator<unsigned char>(hugePages)) { }
        FrameBytes frames;
        std::vector<Span> spans;
        bool last = false;
        int code = 0;
        std::string message;
        size_t worker = 0;
        void clear();
        void end(int endCode, const std::string& text);
    };
    struct Worker {
        Worker(const RowLayout& layout, bool truncateSpaces, bool nullsHigh, const std::vector<std::string>& names,
               const std::string& table, size_t blockBytes, size_t batches, FramePacking packing);
        RowEncoder encoder;
        KeyOrderCheck order;
        std::unique_ptr<FrameCompressor> compressor; // deflating only
        std::vector<SqlValue> values;
        // Deflating: the row-hash block being filled, compressed when full.
        std::unique_ptr<unsigned char[]> rows;
        size_t capacity = 0;
        // Storing: the rows go straight into the batch's open frame, which
        // starts at frameStart (npos: none open); its rows end at frameEnd.
        size_t frameStart;
        size_t frameEnd = 0;
        size_t used = 0; // row bytes of the block being filled
        ContentDigest digest; // written by this worker, read after the end
        std::vector<std::unique_ptr<Batch>> batches; // made by this worker as needed
        RWTPCValQueue<RawRowBlock*> inbox;
        RWTPCValQueue<Batch*> freeBatches;
        RWTPCValQueue<Batch*> ready;
        std::thread thread;
    };

    void fetch();
    void work(size_t index);
    void encodeBlock(Worker& worker, const RawRowBlock& raw, Batch& batch);
    unsigned char* rowSpace(Worker& worker, Batch& batch, size_t need);
    unsigned char* newRowSpace(Worker& worker, Batch& batch, size_t need);
    unsigned char* openRowSpace(Worker& worker, Batch& batch, size_t* room) const;
    void takeRowSpace(Worker& worker, size_t need);
    bool flushFrame(Worker& worker, Batch& batch);
    size_t groupTarget(uint64_t group) const;
    template <class T> bool take(RWTPCValQueue<T>& queue, T& value);
    template <class T> bool tryTake(RWTPCValQueue<T>& queue, T& value);
    bool freeRawBlock(RawRowBlock*& block);
    bool freeBatch(size_t worker, Batch*& batch);
    template <class T> bool put(RWTPCValQueue<T>& queue, T value);
    void endWith(int code, const std::string& message);

    const size_t blockBytes_;
    const RowLayout layout_;
    const bool checkOrder_;
    const FramePacking packing_;
    const size_t frameHead_; // stored frames: head, reply text and its NUL
    bool digest_ = false;
    const std::string replyText_;
    const int columns_;

    std::unique_ptr<hugepages::Mapping> rawMemory_; // the raw blocks' memory, one after another
    std::vector<std::unique_ptr<RawRowBlock>> rawBlocks_; // made by the fetch thread as needed
    size_t rawBlockLimit_ = 0;
    RWTPCValQueue<RawRowBlock*> rawFree_;
    std::vector<std::unique_ptr<Worker>> workers_;

    // The requesting thread's side.
    Batch* current_ = nullptr;
    size_t frameIndex_ = 0;
    uint64_t nextSequence_ = 0;
    StreamReply reply_;
    StreamReply lastReply_;
    bool ended_ = false;

    std::atomic<bool> stopping_{false};
    std::atomic<bool> halted_{false}; // a worker ended the stream early: stop fetching
    std::unique_ptr<AgentDatabase> db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::thread fetchThread_;
    ReaderCounters counters_;
    std::atomic<int64_t> rawBytesEncoded_{0}; // raw bytes behind counters_.rows
};
