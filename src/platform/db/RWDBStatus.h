#pragma once
// Outcome of a database operation: the layer's own error code and message plus
// up to two vendor codes and texts. Code 0 is success; 9 (end of fetch) is how
// a finished read or an update that matched nothing reports itself.
#include <string>

class RWDBStatus {
public:
    enum ErrorCode {
        ok = 0,
        notConnected = 4,
        serverError = 7,
        endOfFetch = 9,
        typeConversion = 12,
        invalidIdentifier = 14,
        invalidUsage = 28
    };

    RWDBStatus() = default;
    RWDBStatus(ErrorCode code, std::string message, long vendorError1 = 0, std::string vendorMessage1 = {},
               long vendorError2 = 0, std::string vendorMessage2 = {});

    ErrorCode errorCode() const { return code_; }
    const std::string& message() const { return message_; }
    long vendorError1() const { return vendorError1_; }
    long vendorError2() const { return vendorError2_; }
    const std::string& vendorMessage1() const { return vendorMessage1_; }
    const std::string& vendorMessage2() const { return vendorMessage2_; }

    // True only for code 0.
    bool isValid() const { return code_ == ok; }
    // Success in the repository's sense: code 0 or end of fetch.
    bool isSuccess() const { return code_ == ok || code_ == endOfFetch; }
    // The database was held by another user past the wait for it (a lock
    // wait that ran out, a deadlock victim): the same work may succeed when
    // it is tried again. Set by the back ends.
    bool isBusy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }

    // Replaces every occurrence of secret in the texts (connection passwords echoed
    // by a driver must never reach a log).
    void scrub(const std::string& secret);

private:
    ErrorCode code_ = ok;
    std::string message_;
    long vendorError1_ = 0;
    std::string vendorMessage1_;
    long vendorError2_ = 0;
    std::string vendorMessage2_;
    bool busy_ = false;
};
