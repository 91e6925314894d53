#pragma once

// Result of a timed wait. RW_THR_ACKNOWLEDGED: a cancellation request was
// taken up by its target (or the target was no longer running).
enum RWWaitStatus {
    RW_THR_ABORTED = 0,
    RW_THR_SIGNALED = 1,
    RW_THR_TIMEOUT = 2,
    RW_THR_COMPLETED = 3,
    RW_THR_ACKNOWLEDGED = 4
};

// No blocking wait of the kit lasts longer than this in one piece, so that
// stop and cancellation requests are seen while a thread waits. A request
// does not wake a wait: the slice bounds how late it is seen, and a run must
// end within a few seconds of a cancel through a chain of such waits.
constexpr unsigned long RW_THR_WAIT_SLICE_MS = 500;
