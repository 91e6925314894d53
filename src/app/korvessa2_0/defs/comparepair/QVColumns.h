#pragma once
// A list of columns in insertion order; in a compare pair, the omitted
// columns. Copying the list copies the vector of handles, so both lists share
// the columns' bodies.
#include <cstddef>
#include <vector>

#include "app/korvessa2_0/defs/comparepair/QVColumn.h"

class QVColumns {
public:
    using Vector = std::vector<QVColumn>;

    QVColumns() = default;
    QVColumns(const QVColumns&) = default;
    QVColumns& operator=(const QVColumns&) = default;
    virtual ~QVColumns();

    size_t size() const { return columns_.size(); }
    Vector::iterator begin() { return columns_.begin(); }
    Vector::iterator end() { return columns_.end(); }
    Vector::const_iterator begin() const { return columns_.begin(); }
    Vector::const_iterator end() const { return columns_.end(); }
    void append(const QVColumn& column) { columns_.push_back(column); }

private:
    Vector columns_;
};
