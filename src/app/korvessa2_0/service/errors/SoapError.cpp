/*
 * Builds each error of a list from the code table. add looks up the code's descriptor and formats
 * every parameter into text. It substitutes the texts into the message, logs it and appends the
 * element, keeping that message as the list's latest. The other members read or merge the kept
 * elements.
 */
#include "app/korvessa2_0/service/errors/SoapError.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/service/errors/ErrorCodeNames.h"
#include "app/korvessa2_0/service/errors/ErrorParamText.h"
#include "app/korvessa2_0/service/errors/SoapErrorExceptions.h"

SoapError::SoapError(const char* operationName) : RWHandleBase(new SoapErrorImp())
{
    // Names longer than 99 characters are cut to fit name_, and a null name is stored as empty.
    snprintf(imp().name_, sizeof imp().name_, "%s", operationName ? operationName : "");
}

void SoapError::add(int code, ...)
{
    const ErrorCodeEntry* entry = errorCodeParams(code);
    if (!entry)
        throw SoapErrorNoSerializer::make("No serializer for error code %d", code);
    ErrorElement element(code);
    std::vector<std::string> texts;
    va_list args;
    va_start(args, code);
    // All parameters are formatted before anything is stored, so a throw leaves the list as it
    // was. va_end must also run on that path before rethrowing.
    try {
        for (int i = 0; i < entry->paramCount; ++i)
            texts.push_back(formatErrorParam(entry->params[i], &args));
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    for (const std::string& text : texts)
        element.addParam(false, text.c_str());
    std::string message = substituteErrorParams(entry->messageFormat, texts);
    // An error of a service operation becomes the caller's fault: the line
    // names the operation and the code. Others (the run's formatting of
    // report texts, validation findings) stay plain information.
    const char* codeName = errorCodeName(code);
    // Operation frames pass names such as "qv:FavoriteCreate", which take this branch.
    if (std::strncmp(imp().name_, "qv:", 3) == 0)
        Logger::log(logger, Logger::Warning, 0, "%s fault %s: %s", imp().name_, codeName ? codeName : "",
                    message.c_str());
    else
        Logger::log(logger, Logger::Info, 0, "%s", message.c_str());
    // message_ holds only the latest add's message, cut to 199 characters.
    snprintf(imp().message_, sizeof imp().message_, "%s", message.c_str());
    imp().elements_.push_back(element);
}

void SoapError::append(const SoapError& other)
{
    // Only the elements are taken; this list keeps its own message and name.
    for (const ErrorElement& element : other.imp().elements_)
        imp().elements_.push_back(element);
}

std::vector<ErrorElement> SoapError::getElements() const
{
    return imp().elements_;
}

bool SoapError::isEmpty() const
{
    return imp().elements_.empty();
}

const char* SoapError::getFaultCode() const
{
    return imp().elements_.empty() ? nullptr : errorCodeName(imp().elements_.front().getCode());
}

const char* SoapError::getMessage() const
{
    return imp().message_;
}

const char* SoapError::getName() const
{
    return imp().name_;
}
