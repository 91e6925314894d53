#pragma once
// Web-service operations called in this process as the server's dispatcher
// calls them: a session of its own (the session manager lives as long as
// this object) and a fresh context per call that keeps the reply.
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/service/session/SessionMgr.h"
#include "app/korvessa2_0/soap/ServiceSoapMode.h"
#include "soapH.h"

class InProcessService {
public:
    InProcessService() : sessions_(SessionMgr::instance(HouseKeeper(240), 10, 30, 900))
    {
        session_ = sessions_->newAuthorizationHandle();
        sessions_->unKeepAuthorizationHandle(session_);
    }
    ~InProcessService() { SessionMgr::destroyInstance(); }
    InProcessService(const InProcessService&) = delete;
    InProcessService& operator=(const InProcessService&) = delete;

    // One error of a fault: its code and the texts of its parameters.
    struct Error {
        int code = 0;
        std::vector<std::string> params;
    };

    class Call {
    public:
        explicit Call(uint64_t session) : soap_(soap_new1(kServiceSoapMode))
        {
            header_.qv__authorization_handle = session;
            soap_->header = &header_;
        }
        ~Call()
        {
            soap_->header = nullptr;
            soap_destroy(soap_);
            soap_end(soap_);
            soap_free(soap_);
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        struct soap* soap() { return soap_; }
        // The errors of the fault's detail, empty without one.
        std::vector<Error> errors() const
        {
            std::vector<Error> found;
            if (!soap_->fault || !soap_->fault->detail || soap_->fault->detail->__type != SOAP_TYPE_qv__Fault)
                return found;
            const qv__Fault* fault = static_cast<const qv__Fault*>(soap_->fault->detail->fault);
            for (int i = 0; i < fault->errors.__size; ++i) {
                const qv__Error& error = fault->errors.__ptr[i];
                Error e;
                e.code = error.err_code;
                for (int p = 0; p < error.err_params.__size; ++p) {
                    const char* value = error.err_params.__ptr[p].param_value;
                    e.params.push_back(value ? value : "");
                }
                found.push_back(e);
            }
            return found;
        }

    private:
        struct soap* soap_;
        SOAP_ENV__Header header_{};
    };

    uint64_t session() const { return session_; }

private:
    SessionMgr* sessions_;
    uint64_t session_ = 0;
};
