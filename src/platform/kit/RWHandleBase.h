#pragma once

#include "platform/kit/RWBodyBase.h"

// A counted reference to a body; copies share the body. An empty handle has
// no body and is not valid.
class RWHandleBase {
public:
    RWHandleBase();
    explicit RWHandleBase(RWBodyBase* body);
    RWHandleBase(const RWHandleBase& other);
    RWHandleBase& operator=(const RWHandleBase& other);
    virtual ~RWHandleBase();

    bool isValid() const { return body_ != nullptr; }
    // Handles are equal when they share one body.
    bool operator==(const RWHandleBase& other) const { return body_ == other.body_; }
    bool operator!=(const RWHandleBase& other) const { return body_ != other.body_; }

protected:
    RWBodyBase& body() const;
    RWBodyBase* bodyPointer() const { return body_; }

private:
    void attach(RWBodyBase* body);
    void detach();

    RWBodyBase* body_;
};
