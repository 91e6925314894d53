/*
 * Implements ErrorElement's accessors over its shared body. A null parameter text is stored as an
 * empty string, and an out-of-range index to getParamValue or getParamType throws
 * std::out_of_range from vector::at.
 */
#include "app/korvessa2_0/service/errors/ErrorElement.h"

ErrorElement::ErrorElement(int code) : RWHandleBase(new ErrorElementImp(code))
{ }

void ErrorElement::addParam(bool isDateTime, const char* text)
{
    imp().params_.push_back({isDateTime, text ? text : ""});
}

int ErrorElement::getCode() const
{
    return imp().code_;
}

int ErrorElement::getParamCount() const
{
    return static_cast<int>(imp().params_.size());
}

const char* ErrorElement::getParamValue(int i) const
{
    return imp().params_.at(static_cast<size_t>(i)).value.c_str();
}

const char* ErrorElement::getParamType(int i) const
{
    return imp().params_.at(static_cast<size_t>(i)).isDateTime ? "xsd:dateTime" : "xsd:string";
}
