/*
 * Keeps a thread's activity text in a fixed 200-byte buffer; setText copies at most 199 bytes,
 * always terminates, and treats null as empty.
 */
#include "app/korvessa2_0/core/server/RunnableInfo.h"

#include <cstring>

RunnableInfoImp::RunnableInfoImp(const char* text)
{
    setText(text);
}

void RunnableInfoImp::setText(const char* text)
{
    strncpy(text_, text ? text : "", sizeof text_ - 1);
    text_[sizeof text_ - 1] = 0;
}

RunnableInfo::RunnableInfo(const char* text) : RWHandleBase(new RunnableInfoImp(text))
{ }

RunnableInfoImp& RunnableInfo::imp() const
{
    return static_cast<RunnableInfoImp&>(body());
}
