#pragma once
// Refused handles are counted, not logged one line each: a client trying
// made-up handles at full speed would otherwise fill the log. The first
// refusal of a minute is logged with what refused it; the others of that
// minute are counted, and the count is logged with the first refusal of a
// later minute (or by flush). So refusals cost at most two lines a minute.

#include <cstdint>

#include "app/korvessa2_0/core/handles/SecondsClock.h"

namespace RefusedHandleLog {

// Notes one refused handle; `what` names the table or the kind of handle.
// kNoHandle: the value is not known where the refusal is noted.
void note(const char* what, uint64_t handle);
// Logs the count of the current minute now, when there is one.
void flush();
// Tests only: the clock the minutes are measured with.
void setClock(SecondsClock clock);

} // namespace RefusedHandleLog
