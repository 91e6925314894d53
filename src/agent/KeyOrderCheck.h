// Checks that the rows of a key-ordered read come in the server comparator's
// order: each row's encoded keys against the previous row's.
//
// Contract: nothing is allocated once the kept keys have grown to the largest
// seen; nothing locks or logs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "agent/RowEncoder.h"

class KeyOrderCheck {
public:
    KeyOrderCheck(const RowLayout& layout, bool nullsHigh);
    // Forgets the previous row (a new run of rows begins).
    void reset() { havePrevious_ = false; }
    // The encoder's last row against the previous one; that row then becomes
    // the previous one. False when it sorts before its predecessor.
    bool next(const RowEncoder& encoder);

private:
    int compareIntegerKeys(const RowEncoder& encoder);
    // previous_[i] as text, written out when the key was kept as an integer.
    const std::string& previousText(size_t i);

    size_t keyCount_;
    bool nullsHigh_;
    std::vector<int> compareTypes_;
    std::vector<char> numeric_; // keys of the number format
    std::vector<std::string> previous_;
    std::vector<char> previousNull_;
    // A key encoded from an SQLite integer is kept as the integer (previous_
    // is then written only when the text is needed): integers compare as
    // their canonical texts do, without a copy per row.
    std::vector<char> previousIsInteger_;
    std::vector<int64_t> previousInteger_;
    bool havePrevious_ = false;
};
