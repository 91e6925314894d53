#pragma once

// Thrown by a cancellation point in a thread whose cancellation was requested.
// It derives from nothing, so handlers of RWxmsg or std::exception never
// swallow it; every thread body catches it to record the cancellation and
// passes it on.
class RWCancellation {
public:
    explicit RWCancellation(const void* target = nullptr) : target_(target) { }

    // The runnable whose cancellation request this is (opaque identity).
    const void* target() const { return target_; }

private:
    const void* target_;
};

// Cooperative cancellation point: when a cancellation was requested for a
// runnable that runs on the calling thread, the request is consumed and
// RWCancellation is thrown. Otherwise it returns at once.
void rwServiceCancellation();

// True when a cancellation was requested for a runnable that runs on the
// calling thread. The request stays pending: waits outside this folder (a
// socket read) use it to end early, and the caller's next cancellation point
// takes it.
bool rwCancellationPending();
