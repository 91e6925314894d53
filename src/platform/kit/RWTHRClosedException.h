#pragma once

#include "platform/kit/RWxmsg.h"

// Raised by a producer-consumer queue that is used after it was closed.
class RWTHRClosedException : public RWxmsg {
public:
    RWTHRClosedException() : RWxmsg("Buffer is closed") { }
};
