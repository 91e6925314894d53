#pragma once

#include <cstddef>

// Whether a new thread runs its function at once, or is held until its
// creator calls RWThread::releaseInterrupt (so that the creator can store the
// thread's handle before the thread looks for it).
enum RWThreadStartPolicy { RW_THR_START_RUNNING, RW_THR_START_INTERRUPTED };

// How a thread is created: its stack size (0 keeps the platform default) and
// its start policy.
class RWThreadAttribute {
public:
    RWThreadAttribute() : stackCommitSize_(0) { }

    void setStartPolicy(RWThreadStartPolicy policy) { startPolicy_ = policy; }
    RWThreadStartPolicy getStartPolicy() const { return startPolicy_; }

    bool canGetStackCommitSize() const { return true; }
    bool canSetStackCommitSize() const { return true; }
    // The size a new thread gets: the size set, or the platform default.
    size_t getStackCommitSize() const;
    void setStackCommitSize(size_t bytes) { stackCommitSize_ = bytes; }
    // The size set, 0 when none was.
    size_t requestedStackCommitSize() const { return stackCommitSize_; }

private:
    size_t stackCommitSize_;
    RWThreadStartPolicy startPolicy_ = RW_THR_START_RUNNING;
};
