#pragma once
// One error of a web-service call: its code and its parameters as texts, in
// the order of the code's parameter list. Copies share one body.

#include <string>
#include <vector>

#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

class ErrorElementImp : public RWBodyBase {
public:
    explicit ErrorElementImp(int code) : code_(code) { }
    ~ErrorElementImp() override = default;

    struct Param {
        bool isDateTime;
        std::string value;
    };

    int code_;
    std::vector<Param> params_;
};

class ErrorElement : public RWHandleBase {
public:
    explicit ErrorElement(int code);
    ~ErrorElement() override = default;

    void addParam(bool isDateTime, const char* text);
    int getCode() const;
    int getParamCount() const;
    const char* getParamValue(int i) const;
    // "xsd:dateTime" for a date-and-time parameter, else "xsd:string".
    const char* getParamType(int i) const;

private:
    ErrorElementImp& imp() const { return static_cast<ErrorElementImp&>(body()); }
};
