#pragma once
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

// What one thread is doing for the server, as a short text (at most 199
// characters; longer texts are cut).
class RunnableInfoImp : public RWBodyBase {
public:
    explicit RunnableInfoImp(const char* text);
    const char* text() const { return text_; }
    void setText(const char* text);

private:
    char text_[200];
};

class RunnableInfo : public RWHandleBase {
public:
    explicit RunnableInfo(const char* text);
    const char* text() const { return imp().text(); }
    void setText(const char* text) { imp().setText(text); }

private:
    RunnableInfoImp& imp() const;
};
