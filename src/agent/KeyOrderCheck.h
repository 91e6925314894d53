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
    bool next(const RowEncoder& encoder)
    {
        // Inline, the case of most tables: one integer key after another.
        int64_t integer;
        if (keyCount_ == 1 && havePrevious_ && previous_[0].isInteger && encoder.keyInteger(0, &integer)) {
            const bool inOrder = previous_[0].integer <= integer;
            previous_[0].integer = integer;
            return inOrder;
        }
        return compareAndKeep(encoder);
    }

private:
    bool compareAndKeep(const RowEncoder& encoder);
    int compareIntegerKeys(const RowEncoder& encoder);
    // The previous row's key i as text, written out when it was kept as an integer.
    const std::string& previousText(size_t i);

    // The previous row's key, and how its slot compares.
    struct Previous {
        bool numeric = false; // a key of the number format
        bool isNull = false;
        // A key encoded from an SQLite integer is kept as the integer (text
        // is then written only when needed): integers compare as their
        // canonical texts do, without a copy per row.
        bool isInteger = false;
        int64_t integer = 0;
        std::string text;
    };

    size_t keyCount_;
    bool nullsHigh_;
    std::vector<int> compareTypes_;
    std::vector<Previous> previous_;
    bool havePrevious_ = false;
};
