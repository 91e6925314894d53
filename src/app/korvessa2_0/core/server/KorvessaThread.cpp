/*
 * Builds each serving thread's body with its index and a SOAP context set to keep-alive; the
 * handle reaches that body through imp().
 */
#include "app/korvessa2_0/core/server/KorvessaThread.h"

KorvessaThreadImp::KorvessaThreadImp(int index) : index_(index)
{
    struct soap* soap = service_.context();
    soap_set_mode(soap, SOAP_IO_KEEPALIVE);
}

KorvessaThread::KorvessaThread(int index) : RWHandleBase(new KorvessaThreadImp(index))
{ }

KorvessaThreadImp& KorvessaThread::imp() const
{
    return static_cast<KorvessaThreadImp&>(body());
}
