#include "app/korvessa2_0/compare/coos/COOSReply.h"

// The default body stands for a failed request: marked failed and with an empty row built with 1
// as third argument.
COOSReplyImp::COOSReplyImp() : row_(nullptr, 0, 1), failed_(true)
{ }

COOSReplyImp::COOSReplyImp(const MetaResult& reply, const unsigned char* payload, int32_t length)
    : COOSReplyImp(payload, length)
{
    reply_.emplace(reply);
}

COOSReplyImp::COOSReplyImp(const unsigned char* payload, int32_t length)
{
    assign(payload, length);
}

void COOSReplyImp::assign(const unsigned char* payload, int32_t length)
{
    // assign clears any reply object, so a reused body never keeps an earlier answer's reply.
    reply_.reset();
    // A non-positive length is taken as an empty payload.
    payload_ = length > 0 ? payload : nullptr;
    length_ = length > 0 ? length : 0;
    failed_ = false;
    malformed_ = false;
    const int32_t n = length_;
    // 'Y' and 'D' share byte 0, so an answer is never both in flight and duplicate.
    inFlight_ = n >= 1 && payload_[0] == 'Y';
    duplicate_ = n >= 1 && payload_[0] == 'D';
    rowPresent_ = n >= 2 && payload_[1] == 'Y';
    if (rowPresent_ && n > 2 && n < 6) {
        malformed_ = true;
        failed_ = true;
        row_ = RowBuffer(nullptr, 0, 1);
    } else if (rowPresent_ && n > 2) {
        row_ = RowBuffer(reinterpret_cast<const char*>(payload_ + 6), n - 6, 0);
    } else {
        // An empty payload builds its row as the failed default does.
        row_ = RowBuffer(nullptr, 0, n == 0 ? 1 : 0);
    }
}
