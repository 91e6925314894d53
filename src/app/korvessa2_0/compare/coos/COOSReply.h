#pragma once
// One side's answer to the confirm step's row check ("rqst-check-row-oos"):
// the reply document and its binary payload, read as
//
//   byte 0     'Y' the row is in flight there, 'D' it is a duplicate there
//   byte 1     'Y' the row exists there
//   bytes 2-5  not read
//   byte 6 on  the row image, only when byte 1 is 'Y'
//
// A payload of 3 to 5 bytes that says the row exists holds no complete row
// image: the reply is marked malformed (and failed). The payload and the
// row image point into the agent's receive buffer and are valid until the
// agent's next request. Copies share one body.
#include <cstdint>
#include <optional>

#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/engine/RowBuffer.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

class COOSReplyImp : public RWBodyBase {
public:
    // A failed request: no payload.
    COOSReplyImp();
    // A reply and its payload (which may be empty).
    COOSReplyImp(const MetaResult& reply, const unsigned char* payload, int32_t length);
    // A successful answer's payload, taken without a reply object.
    COOSReplyImp(const unsigned char* payload, int32_t length);
    // Makes this the answer of that payload, as the constructor above does
    // (an agent reuses one body for its answers while no one else holds it).
    void assign(const unsigned char* payload, int32_t length);

    // The reply object, when the answer was made with one.
    const MetaResult* getReply() const { return reply_ ? &*reply_ : nullptr; }
    const unsigned char* getPayload() const { return payload_; }
    int32_t getPayloadLength() const { return length_; }
    const RowBuffer& getRow() const { return row_; }
    bool isInFlight() const { return inFlight_; }
    bool isDuplicate() const { return duplicate_; }
    bool isRowPresent() const { return rowPresent_; }
    bool isFailed() const { return failed_; }
    bool isMalformed() const { return malformed_; }

private:
    std::optional<MetaResult> reply_;
    const unsigned char* payload_ = nullptr;
    int32_t length_ = 0;
    RowBuffer row_;
    bool inFlight_ = false;
    bool duplicate_ = false;
    bool rowPresent_ = false;
    bool failed_ = false;
    bool malformed_ = false;
};

class COOSReply : public RWHandleBase {
public:
    explicit COOSReply(COOSReplyImp* body) : RWHandleBase(body) { }
    COOSReply(const COOSReply& other) = default;
    COOSReply& operator=(const COOSReply& other) = default;
    ~COOSReply() override = default;

    const COOSReplyImp& operator*() const { return static_cast<const COOSReplyImp&>(body()); }
    const COOSReplyImp* operator->() const { return &**this; }
};
