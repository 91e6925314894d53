/*
 * Builds run identifiers from three numbers or from text such as "(1, 2, 3)", and formats,
 * compares and orders them. The text path copies the given bytes into a TextForm, which steps over
 * blanks, the parentheses and the commas, and converts each number with strtoull. A null text or
 * any parse failure gives (0, 0, 0). Equality and ordering compare the run id, then the group,
 * then the compare pair.
 */
#include "app/korvessa2_0/run/RunID.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/korvessa2_0/run/RunIDImp.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Reads "(a, b, c)" within [p, end). The numbers convert as a 32-bit unsigned
// long would: automatic base, an optional sign, a minus wrapping modulo 2^32,
// anything beyond 32 bits an error.
class TextForm {
public:
    // The std::string copy ends in a terminating null right after length bytes, and end_ points at
    // it.
    TextForm(const char* text, size_t length) : text_(text, length), p_(text_.c_str()), end_(p_ + length) { }

    bool parse(uint32_t numbers[3])
    {
        skipBlanks();
        if (!expect('('))
            return false;
        for (int i = 0; i < 3; ++i) {
            skipBlanks();
            if (!number(&numbers[i]))
                return false;
            skipBlanks();
            // The first two numbers must be followed by a comma and the third by ')'; any text
            // after the ')' is not examined.
            if (!expect(i < 2 ? ',' : ')'))
                return false;
        }
        return true;
    }

private:
    void skipBlanks()
    {
        while (p_ < end_ && isBlank(*p_))
            ++p_;
    }

    bool expect(char c)
    {
        if (p_ >= end_ || *p_ != c)
            return false;
        ++p_;
        return true;
    }

    bool number(uint32_t* out)
    {
        // The copy ends at the text's end, so the conversion cannot run past it.
        char* stop = nullptr;
        errno = 0;
        // Base 0 takes decimal, 0x-prefixed hex and 0-prefixed octal; strtoull also skips leading
        // whitespace of every kind, including newlines, which skipBlanks does not.
        unsigned long long v = std::strtoull(p_, &stop, 0);
        if (stop == p_ || errno != 0)
            return false;
        const char* q = p_;
        // Steps over the same whitespace strtoull skipped to see whether a minus sign follows;
        // strtoull converted a number, so a sign or digit lies ahead and ends the loop.
        while (std::strchr(" \t\n\v\f\r", *q))
            ++q;
        bool negative = *q == '-';
        // strtoull negates a value that has a minus sign, so negating again gives the magnitude:
        // "-1" reads as 2^64-1, the magnitude is 1, and the stored value 0U - 1 is 4294967295.
        unsigned long long magnitude = negative ? 0ULL - v : v;
        // "4294967296" and "-4294967296" both fail here, while "0xFFFFFFFF" passes.
        if (magnitude > 0xFFFFFFFFULL)
            return false;
        *out = negative ? 0U - static_cast<uint32_t>(magnitude) : static_cast<uint32_t>(magnitude);
        p_ = stop;
        return true;
    }

    std::string text_;
    const char* p_;
    const char* end_;
};

RunIDImp* parseRunId(const char* text, size_t length)
{
    uint32_t n[3] = {0, 0, 0};
    // Zeroes all three numbers, including any that a failed parse had already filled in.
    if (!text || !TextForm(text, length).parse(n))
        n[0] = n[1] = n[2] = 0;
    // RunIDImp then keeps only the low 16 bits of the group and compare-pair numbers.
    return new RunIDImp(n[0], n[1], n[2]);
}

} // namespace

RunID::RunID(uint32_t runId, uint32_t groupNum, uint32_t comparePairNum)
    : RWHandleBase(new RunIDImp(runId, groupNum, comparePairNum))
{ }

RunID::RunID(const char* text, size_t length) : RWHandleBase(parseRunId(text, length))
{ }

const RunIDImp& RunID::imp() const
{
    return static_cast<const RunIDImp&>(body());
}

uint32_t RunID::getRunId() const
{
    return imp().runId();
}
uint32_t RunID::getGroupNum() const
{
    return imp().groupNum();
}
uint32_t RunID::getComparePairNum() const
{
    return imp().comparePairNum();
}

std::string RunID::asString() const
{
    char buf[100];
    // For example (7, 2, 3) prints as "runid=(7, 2, 3)".
    std::snprintf(buf, sizeof buf, "runid=(%lu, %lu, %lu)", static_cast<unsigned long>(getRunId()),
                  static_cast<unsigned long>(getGroupNum()), static_cast<unsigned long>(getComparePairNum()));
    return buf;
}

bool RunID::operator==(const RunID& other) const
{
    return getRunId() == other.getRunId() && getGroupNum() == other.getGroupNum() &&
           getComparePairNum() == other.getComparePairNum();
}

// Run id first, then group, then compare pair; this strict order lets RunID key the std::map in
// the factory's registry.
bool RunID::operator<(const RunID& other) const
{
    if (getRunId() != other.getRunId())
        return getRunId() < other.getRunId();
    if (getGroupNum() != other.getGroupNum())
        return getGroupNum() < other.getGroupNum();
    return getComparePairNum() < other.getComparePairNum();
}
