#pragma once
#include <string>

#include "platform/kit/RWRunnable.h"

// Registers what the calling thread does for the server for the life of the
// object ("qv:RunJob", "listener()"), so that the administration listing shows it.
class ThreadActivity : public RWRunnable {
public:
    ThreadActivity(const RWRunnable& runnable, const char* text);
    // The calling thread, registered as "????".
    ThreadActivity();
    ~ThreadActivity() override;
    ThreadActivity(const ThreadActivity&) = delete;
    ThreadActivity& operator=(const ThreadActivity&) = delete;

    void set(const char* text);
    void setf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A copy of the registered text, "????" when none.
    std::string get() const;

private:
    unsigned hash_;
};
