/*
 * Stores a copy of the error text; a null text becomes empty.
 */
#include "platform/kit/RWxmsg.h"

RWxmsg::RWxmsg(const char* text) : text_(text ? text : "")
{ }

RWxmsg::RWxmsg(const std::string& text) : text_(text)
{ }

RWxmsg::~RWxmsg() = default;

const char* RWxmsg::why() const
{
    return text_.c_str();
}
