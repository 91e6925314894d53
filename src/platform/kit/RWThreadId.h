#pragma once

#include <sys/types.h>

// Identifies one thread of the process (its kernel thread id); 0 is no thread.
class RWThreadId {
public:
    RWThreadId() : id_(0) { }
    explicit RWThreadId(pid_t id) : id_(id) { }

    // The number by which log lines name the thread.
    unsigned hash() const { return static_cast<unsigned>(id_); }
    bool isValid() const { return id_ != 0; }

    bool operator==(const RWThreadId& other) const { return id_ == other.id_; }
    bool operator!=(const RWThreadId& other) const { return id_ != other.id_; }
    bool operator<(const RWThreadId& other) const { return id_ < other.id_; }

private:
    pid_t id_;
};

// The calling thread's id.
RWThreadId rwThreadId();
