#pragma once

#include <functional>

#include "platform/kit/RWThreadAttribute.h"

// Runs two pieces of work at the same time: `here` on the calling thread and
// `there` on a short-lived thread of its own, and returns here's answer once
// both have ended. Meant for two chains of round trips to different peers
// (one per side of a comparison) that used to run one after the other.
//
// The helper thread is asked to cancel (its waits end early, see
// rwCancellationPending) when
// - a cancellation of the calling thread is pending while it waits for the
//   helper (the request stays pending for the caller's next cancellation
//   point; it is looked for at least every RW_SIDE_BY_SIDE_SLICE_MS),
// - `here` answers false (the caller has no use for there's outcome then),
// - `here` throws; the exception is thrown on once the helper has ended.
// So the calling thread waits for the helper no longer than the helper's
// work takes to notice its cancellation.
//
// `there` should catch what it wants to rank against here's outcome: an
// exception it lets out (a cancellation aside) is thrown on the calling
// thread after both have ended, unless `here` threw. When no thread can be
// started, `there` runs on the calling thread after `here`, and only when
// `here` answered true.
bool rwSideBySide(const std::function<bool()>& here, const std::function<void()>& there,
                  const RWThreadAttribute& attribute = RWThreadAttribute());

// How often a caller waiting for the helper looks for its own cancellation.
const unsigned long RW_SIDE_BY_SIDE_SLICE_MS = 20;
