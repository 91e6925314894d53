#pragma once
// A list of column pairs in insertion order; a pair's position is its column
// id. Copying the list shares the pairs' bodies, and a pair taken from the
// list and changed changes the listed pair.
#include <cstddef>
#include <vector>

#include "app/korvessa2_0/defs/comparepair/QVColumnPair.h"

class QVColumnPairs {
public:
    using Vector = std::vector<QVColumnPair>;

    QVColumnPairs() = default;
    QVColumnPairs(const QVColumnPairs&) = default;
    QVColumnPairs& operator=(const QVColumnPairs&) = default;
    virtual ~QVColumnPairs();

    size_t size() const { return pairs_.size(); }
    Vector::iterator begin() { return pairs_.begin(); }
    Vector::iterator end() { return pairs_.end(); }
    Vector::const_iterator begin() const { return pairs_.begin(); }
    Vector::const_iterator end() const { return pairs_.end(); }
    void append(const QVColumnPair& pair) { pairs_.push_back(pair); }
    // The index must be below size().
    QVColumnPair& at(size_t index) { return pairs_.at(index); }
    const QVColumnPair& at(size_t index) const { return pairs_.at(index); }
    // Grows with new pairs of empty columns, or drops pairs from the end.
    void resize(size_t count) { pairs_.resize(count); }
    // The last pair; the list must not be empty.
    QVColumnPair& back() { return pairs_.back(); }
    const QVColumnPair& back() const { return pairs_.back(); }

private:
    Vector pairs_;
};
