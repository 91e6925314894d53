/*
 * Manages the reference count of a shared RWBodyBase. A handle adds a reference when it attaches,
 * gives one up when it detaches, and the handle that brings the count to zero deletes the body.
 */
#include "platform/kit/RWHandleBase.h"

#include "platform/kit/RWxmsg.h"

RWHandleBase::RWHandleBase() : body_(nullptr)
{ }

RWHandleBase::RWHandleBase(RWBodyBase* body) : body_(nullptr)
{
    attach(body);
}

RWHandleBase::RWHandleBase(const RWHandleBase& other) : body_(nullptr)
{
    attach(other.body_);
}

RWHandleBase& RWHandleBase::operator=(const RWHandleBase& other)
{
    // Assigning a handle that already shares this body does nothing. The new body is referenced
    // before the old one is released, so it stays alive even if deleting the old body destroys the
    // object that holds other.
    if (other.body_ != body_) {
        RWBodyBase* keep = other.body_;
        if (keep)
            keep->addReference();
        detach();
        body_ = keep;
    }
    return *this;
}

RWHandleBase::~RWHandleBase()
{
    detach();
}

RWBodyBase& RWHandleBase::body() const
{
    // Members reached through an empty handle throw RWxmsg rather than dereference null.
    if (!body_)
        throw RWxmsg("Invalid use of an empty handle");
    return *body_;
}

void RWHandleBase::attach(RWBodyBase* body)
{
    body_ = body;
    if (body_)
        body_->addReference();
}

void RWHandleBase::detach()
{
    RWBodyBase* old = body_;
    body_ = nullptr;
    // Only the handle whose removal brings the count to zero deletes the body, so exactly one
    // handle does so.
    if (old && old->removeReference() == 0)
        delete old;
}
