// The confirm step's lookup: one statement prepared at rqst-init-lookup that
// finds the rows of the side's table holding the key values of a row image
// (LIMIT 2, to tell a duplicate key), and the reply payload built from them:
//   byte 0 'D' when two rows match, else 'N'; byte 1 'Y' when a row exists,
//   else 'N'; bytes 2..5 zero; with 'Y' the row image from byte 6 (keys,
//   compare columns, row hash and the hash columns' values).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "agent/AgentDatabase.h"
#include "agent/RowEncoder.h"

class ConfirmLookup {
public:
    ConfirmLookup(const TableShape& shape, const RowLayout& layout, bool truncateSpaces);
    ~ConfirmLookup();
    // Prepares the statement; false with error set.
    bool prepare(AgentDatabase& db, std::string* error);
    // Looks up the row whose image (ids = this side's positions) holds the
    // keys. Answers 0 with payload set, or an error code with error set.
    int check(const unsigned char* image, size_t length, std::string* payload, std::string* error);
    // Checks share one read transaction until endBatch (at most kBatchChecks
    // of them, begun at most kBatchMicros ago): SQLite then takes and drops
    // its file lock once per batch, not once per lookup. The agent waits for
    // the server's next checks at most until the batch is kBatchMicros old
    // and ends it before it waits longer, so no lock is held while it is
    // idle, and a writer waits at most about kBatchMicros for it.
    void endBatch();
    bool batchOpen() const { return batchChecks_ > 0; }
    // Milliseconds (rounded up) until the open batch is kBatchMicros old; 0
    // once it is.
    int batchMillisLeft() const;
    static constexpr int kBatchChecks = 256;
    static constexpr int64_t kBatchMicros = 20000;

private:
    const TableShape shape_;
    const RowLayout layout_;
    bool truncate_;
    RowEncoder encoder_;
    sqlite3_stmt* stmt_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    int batchChecks_ = 0; // checks in the open read transaction; 0: none open
    int64_t batchStarted_ = 0; // steady clock, microseconds
    sqlite3* db_ = nullptr;
    std::vector<size_t> offsets_;
};
