#include "app/korvessa2_0/core/server/QvService.h"

#include "app/korvessa2_0/soap/ServiceSoapMode.h"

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
    return soap_serve(&soap_);
}
