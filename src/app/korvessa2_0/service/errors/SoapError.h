#pragma once
// The error list of one web-service call: the errors in the order they were
// added, each with its parameter texts, and the message of the last one. The
// operation frame turns a non-empty list into the call's SOAP fault; run
// execution and validation also use a list as a formatter of the code table's
// texts. Copies share one body; a list belongs to one thread.

#include <string>
#include <vector>

#include "app/korvessa2_0/service/errors/ErrorElement.h"

class SoapErrorImp : public RWBodyBase {
public:
    ~SoapErrorImp() override = default;

    char name_[100] = {};
    std::vector<ErrorElement> elements_;
    char message_[200] = {};
};

class SoapError : public RWHandleBase {
public:
    explicit SoapError(const char* operationName);
    ~SoapError() override = default;

    // Appends one error; the arguments follow the code's parameter list
    // exactly (with an int width or precision before the parameters that take
    // one). Throws SoapErrorNoSerializer for a code without a descriptor and
    // SoapErrorParamType for an unknown parameter kind; nothing is added then.
    void add(int code, ...);
    void append(const SoapError& other);
    std::vector<ErrorElement> getElements() const;
    bool isEmpty() const;
    // The qualified name of the first error's code; only for a non-empty list.
    const char* getFaultCode() const;
    const char* getMessage() const;
    const char* getName() const;

private:
    SoapErrorImp& imp() const { return static_cast<SoapErrorImp&>(body()); }
};
