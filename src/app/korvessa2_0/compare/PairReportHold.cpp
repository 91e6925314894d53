/*
 * Keeps a per-thread chain of holds: each new hold becomes the thread's active one and restores
 * the previous one when destroyed, so holds must end in reverse order of creation. keep appends
 * formatted text to the innermost hold and reports whether one existed.
 */
#include "app/korvessa2_0/compare/PairReportHold.h"

#include <cstdio>
#include <utility>

namespace {

thread_local PairReportHold* activeHold = nullptr;

} // namespace

PairReportHold::PairReportHold() : previous_(activeHold)
{
    activeHold = this;
}

PairReportHold::~PairReportHold()
{
    activeHold = previous_;
}

std::string PairReportHold::take()
{
    std::string taken;
    taken.swap(text_);
    return taken;
}

bool PairReportHold::keep(const char* format, va_list args)
{
    PairReportHold* hold = activeHold;
    if (!hold)
        return false;
    va_list measure;
    va_copy(measure, args);
    // The length is measured on a copy because a va_list can be used only once. A negative length
    // (format error) or zero appends nothing but still reports the print as held.
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return true;
    const size_t at = hold->text_.size();
    // One extra byte makes room for the terminator that vsnprintf writes; it is trimmed off
    // afterwards. For example, "%d" with 42 grows the text by 3 bytes and then keeps 2.
    hold->text_.resize(at + size_t(length) + 1);
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(&hold->text_[at], size_t(length) + 1, format, copy);
    va_end(copy);
    hold->text_.resize(at + size_t(length));
    return true;
}
