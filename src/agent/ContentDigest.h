// The change id of a table as the agent sees it: a digest of the row images
// one row-hash query produces. Equal rows under the same query layout give
// the same digest whatever the order in which workers fold them in, so the
// digest of a second read equals the first exactly when no row the query
// reads (key, compared or hashed column) was inserted, deleted or changed.
//
// Each row adds its XXH3-128 hash into a 128-bit sum; the row count is kept
// beside it and is part of the change id text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ContentDigest {
    uint64_t low = 0;
    uint64_t high = 0;
    int64_t rows = 0;

    void add(const void* image, size_t length);
    void merge(const ContentDigest& other);
    // "v1-<rows>-<32 hex digits>"; never empty.
    std::string changeId() const;
};
