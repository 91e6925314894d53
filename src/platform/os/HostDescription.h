#pragma once
#include <string>

// What the operating system says about itself (uname), read in one place for
// the banner, the reports, the console and the message contexts.
struct HostDescription {
    bool known = false; // false when the system could not be asked
    std::string systemName; // "Linux"
    std::string nodeName; // the host name the kernel knows
    std::string release; // "6.1.0-18-amd64"
    std::string version; // "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)"
    std::string machine; // "x86_64"
};

// The leading numbers of a release text: "6.1.0-18-amd64" gives 6, 1, 0 and a
// count of 3; "5.10" gives 5, 10, 0 and 2; a text without a leading number 0.
struct ReleaseNumbers {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    int count = 0;
};

// The running system; known is false when uname fails.
HostDescription describeHost();

ReleaseNumbers parseReleaseNumbers(const std::string& release);
