#pragma once
#include "soapH.h"

// The service object: one SOAP context with the service's namespace table.
// serve() reads and answers requests on the context's socket for as long as
// the client keeps the connection alive.
class qv {
public:
    // Reads the requests of one context and calls their operations: the
    // generated skeleton's soap_serve. The core does not link the operations;
    // the program's start-up hands the dispatcher over before the listener
    // starts.
    using RequestDispatcher = int (*)(struct soap*);
    static void setDispatcher(RequestDispatcher dispatcher);

    qv();
    virtual ~qv();
    qv(const qv&) = delete;
    qv& operator=(const qv&) = delete;

    // Without a dispatcher nothing is read: SOAP_NO_METHOD.
    virtual int serve();
    struct soap* context() { return &soap_; }

private:
    struct soap soap_;
};
