#pragma once
#include "soapH.h"

// The service object: one SOAP context with the service's namespace table.
// serve() reads and answers requests on the context's socket for as long as
// the client keeps the connection alive.
class qv {
public:
    qv();
    virtual ~qv();
    qv(const qv&) = delete;
    qv& operator=(const qv&) = delete;

    virtual int serve();
    struct soap* context() { return &soap_; }

private:
    struct soap soap_;
};
