#include "app/korvessa2_0/compare/NSortCallbacks.h"

#include <cstdlib>
#include <cstring>

#include "app/korvessa2_0/compare/ComparisonFunction.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"

namespace {

const char* const kComponent = "nsort";
const char* const kVersion = "NSortCallbacks.cpp 1.0";

// Raises a numbered message and keeps it in the error context, where the
// failing call's caller reads it as the last message.
template <class... Args>
void keepMessage(const char* function, uint32_t number, Args... args)
{
    CMessageFactory* factory = CMessageFactory::GetDefault();
    if (!factory)
        return;
    CMessage* message =
        factory->CreateMessage(new CSourceContext(kComponent, kVersion, function, __LINE__), number, args...);
    if (message)
        CErrorContext::GetErrorContext()->AddMessage(message);
}

void markShortage(BigSortDefinition* definition)
{
    if (definition && definition->compareSlot)
        static_cast<ComparisonFunction*>(definition->compareSlot)->memoryShortage = 1;
}

} // namespace

bool isMemoryShortage(int code, const char* text)
{
    return code == -90 && text && strstr(text, "process rss space");
}

extern "C" {

// The record source and sink and the key comparison serve the sort of one
// side of a comparison; no sort is defined before the comparison engine
// drives one, so they refuse (or call keys equal) until then.
int NSortGetCallback(BigSortDefinition*)
{
    return 0;
}

int NSortPutCallback(BigSortDefinition*)
{
    return 0;
}

int NSortCompareFunction(const void*, const void*, int, int, void*)
{
    return 0;
}

int NSortApiCallFailedCallback(BigSortDefinition* definition, int code1, int code2, const char* text)
{
    keepMessage("NSortApiCallFailedCallback", 1130, static_cast<int32_t>(code1), static_cast<int32_t>(code2),
                text ? text : "");
    if (isMemoryShortage(code2, text)) {
        markShortage(definition);
        return 1;
    }
    return 0;
}

void NSortFileOpenErrorCallback(void*, const char* path)
{
    keepMessage("NSortFileOpenErrorCallback", 1091, path ? path : "");
}

void NSortErrorCallback(BigSortDefinition* definition, int code, const char* text)
{
    keepMessage("NSortErrorCallback", 1129, static_cast<int32_t>(code), text ? text : "");
    if (isMemoryShortage(code, text))
        markShortage(definition);
}

void* NSortAllocate(void*, size_t size)
{
    return calloc(1, size);
}

void NSortFree(void*, void* address)
{
    free(address);
}

} // extern "C"
