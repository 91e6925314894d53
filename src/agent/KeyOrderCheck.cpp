/*
 * Checks that each row's keys sort at or after the previous row's, keeping only the previous row's
 * keys between calls. The inline next handles one integer key; every other case goes to
 * compareAndKeep, which first tries compareIntegerKeys and falls back to COLCMP_compareRows when a
 * key is null, not of the number format, or not a canonical integer. The current row's keys then
 * replace the kept ones: integers as int64, other values as text copies. previousText turns a kept
 * integer into text only when a text comparison needs it.
 */
#include "agent/KeyOrderCheck.h"

#include <charconv>
#include <cstring>

#include "app/korvessa/colcmp.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"

namespace {

// Whether text is an integer in canonical form: "0", or digits without a
// leading zero after an optional minus.
bool isCanonicalInteger(const char* p, size_t n)
{
    // A lone "-" leaves n at 0 and is rejected; "-0" and leading zeros such as "007" are rejected
    // too, so each integer has exactly one text and length order matches magnitude order.
    bool negative = n > 0 && p[0] == '-';
    if (negative) {
        ++p;
        --n;
    }
    if (n == 0 || (p[0] == '0' && (n > 1 || negative)))
        return false;
    for (size_t i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return true;
}

// Numeric order of two canonical integers by their texts.
int compareCanonicalIntegers(const char* a, size_t an, const char* b, size_t bn)
{
    const bool aNegative = an > 0 && a[0] == '-';
    const bool bNegative = bn > 0 && b[0] == '-';
    if (aNegative != bNegative)
        return aNegative ? -1 : 1;
    // With equal signs, more digits means a larger magnitude and equal lengths compare digit by
    // digit; for negatives the order flips. E.g. "-12" against "-9": lengths 3 > 2 give 1, negated
    // to -1.
    int order = an < bn ? -1 : an > bn ? 1 : memcmp(a, b, an);
    if (order != 0)
        order = order < 0 ? -1 : 1;
    return aNegative ? -order : order;
}

} // namespace

KeyOrderCheck::KeyOrderCheck(const RowLayout& layout, bool nullsHigh)
    : keyCount_(layout.keyCount), nullsHigh_(nullsHigh), previous_(layout.keyCount)
{
    for (size_t i = 0; i < keyCount_; ++i) {
        compareTypes_.push_back(compTypeOfFormat(layout.image[i].format));
        previous_[i].numeric = layout.image[i].format == QVFormat::Number;
    }
}

const std::string& KeyOrderCheck::previousText(size_t i)
{
    Previous& p = previous_[i];
    // Clearing isInteger lets later calls reuse the written text; the keep loop in compareAndKeep
    // sets the flag afresh for the next row.
    if (p.isInteger) {
        char text[32];
        const std::to_chars_result r = std::to_chars(text, text + sizeof text, p.integer);
        p.text.assign(text, size_t(r.ptr - text));
        p.isInteger = false;
    }
    return p.text;
}

// The common case without the comparator: keys that are numbers holding
// integers. Answers -1, 0 or 1, or 2 when some key needs the comparator.
int KeyOrderCheck::compareIntegerKeys(const RowEncoder& encoder)
{
    for (size_t i = 0; i < keyCount_; ++i) {
        const Previous& p = previous_[i];
        const EncodedValue& current = encoder.keyValue(i);
        // The first differing key decides, so keys after it are never tested and cannot force the
        // comparator.
        if (!p.numeric || p.isNull || current.isNull)
            return 2;
        int64_t integer;
        if (p.isInteger && encoder.keyInteger(i, &integer)) {
            if (p.integer != integer)
                return p.integer < integer ? -1 : 1;
            continue;
        }
        const std::string& previous = previousText(i);
        // Text such as "1.5" or "007" cannot be ordered by length and digits, so it goes to the
        // comparator.
        if (!isCanonicalInteger(previous.data(), previous.size()) || !isCanonicalInteger(current.data, current.length))
            return 2;
        const int order = compareCanonicalIntegers(previous.data(), previous.size(), current.data, current.length);
        if (order != 0)
            return order;
    }
    return 0;
}

bool KeyOrderCheck::compareAndKeep(const RowEncoder& encoder)
{
    const size_t n = keyCount_;
    bool inOrder = true;
    if (havePrevious_) {
        const int quick = compareIntegerKeys(encoder);
        if (quick != 2) {
            inOrder = quick <= 0;
        } else {
            // Fixed arrays keep this path free of allocation; only the first 64 keys are handed to
            // the comparator.
            C_ColumnValue source[64], target[64];
            int types[64];
            int slots = int(n < 64 ? n : 64);
            for (int i = 0; i < slots; ++i) {
                const Previous& p = previous_[size_t(i)];
                // A key kept as an integer must be written out as text before source points at
                // p.text.
                if (!p.isNull)
                    previousText(size_t(i));
                const EncodedValue& current = encoder.keyValue(size_t(i));
                // Nulls are passed with COLCMP_NULL_LENGTH, and empty values with a null pointer
                // and length 0.
                source[i] = C_ColumnValue{
                    p.isNull || p.text.empty() ? nullptr : reinterpret_cast<const unsigned char*>(p.text.data()),
                    p.isNull ? int(COLCMP_NULL_LENGTH) : int(p.text.size()), 1, i};
                target[i] = C_ColumnValue{current.isNull || current.length == 0
                                              ? nullptr
                                              : reinterpret_cast<const unsigned char*>(current.data),
                                          current.isNull ? int(COLCMP_NULL_LENGTH) : int(current.length), 1, i};
                types[i] = compareTypes_[i];
            }
            C_ColumnLocator locator{};
            locator.count = slots;
            locator.sourceValues = source;
            locator.targetValues = target;
            locator.compareTypes = types;
            locator.rowHashSlot = -1;
            // A result of 0 or less means the previous row sorts before or equal to this one, so
            // equal keys count as in order.
            inOrder = COLCMP_compareRows(&locator, nullptr, nullsHigh_ ? 1 : 0) <= 0;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        Previous& p = previous_[i];
        const EncodedValue& current = encoder.keyValue(i);
        p.isNull = current.isNull;
        // assign reuses the string's capacity once it has held a key this long, which keeps steady
        // rows free of allocation.
        p.isInteger = !current.isNull && encoder.keyInteger(i, &p.integer);
        if (!current.isNull && !p.isInteger)
            p.text.assign(current.data, current.length);
    }
    havePrevious_ = true;
    return inOrder;
}
