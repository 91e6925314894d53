#pragma once

#include <cstddef>

// How a thread is created: its stack size (0 keeps the platform default).
class RWThreadAttribute {
public:
    RWThreadAttribute() : stackCommitSize_(0) {}

    bool canGetStackCommitSize() const { return true; }
    bool canSetStackCommitSize() const { return true; }
    // The size a new thread gets: the size set, or the platform default.
    size_t getStackCommitSize() const;
    void setStackCommitSize(size_t bytes) { stackCommitSize_ = bytes; }
    // The size set, 0 when none was.
    size_t requestedStackCommitSize() const { return stackCommitSize_; }

private:
    size_t stackCommitSize_;
};
