#pragma once
#include "app/korvessa2_0/core/server/QvService.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"
#include "platform/kit/RWRunnable.h"

// One prebuilt serving-thread object: the keep-alive SOAP context that one
// pool thread uses for every connection it serves.
class KorvessaThreadImp : public RWBodyBase {
public:
    explicit KorvessaThreadImp(int index);
    int index() const { return index_; }
    qv& service() { return service_; }
    void bind(const RWRunnable& runnable) { runnable_ = runnable; }

private:
    int index_;
    qv service_;
    RWRunnable runnable_;
};

class KorvessaThread : public RWHandleBase {
public:
    explicit KorvessaThread(int index);
    int index() const { return imp().index(); }
    qv& service() const { return imp().service(); }
    void bind(const RWRunnable& runnable) const { imp().bind(runnable); }

private:
    KorvessaThreadImp& imp() const;
};
