/*
 * Each qv owns one SOAP context, set up with kServiceSoapMode and released in three steps on
 * destruction. serve() hands that context to the dispatcher that setDispatcher stored for the
 * whole process.
 */
#include "app/korvessa2_0/core/server/QvService.h"

#include <atomic>

#include "app/korvessa2_0/soap/ServiceSoapMode.h"

namespace {

std::atomic<qv::RequestDispatcher> g_dispatcher{nullptr};

} // namespace

void qv::setDispatcher(RequestDispatcher dispatcher)
{
    g_dispatcher.store(dispatcher);
}

qv::qv()
{
    soap_init1(&soap_, kServiceSoapMode);
}

qv::~qv()
{
    soap_destroy(&soap_);
    soap_end(&soap_);
    soap_done(&soap_);
}

int qv::serve()
{
    // The dispatcher is atomic, so one stored at start-up is seen by serving threads without a
    // lock.
    const RequestDispatcher dispatch = g_dispatcher.load();
    return dispatch ? dispatch(&soap_) : SOAP_NO_METHOD;
}
