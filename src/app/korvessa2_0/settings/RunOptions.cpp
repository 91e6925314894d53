/*
 * Keeps the options of one run. setOption sorts each code into one of the four switches, the
 * server trace number or the override map. getValue reads an override first and falls back to the
 * default profile's setting of the same code. Every RunOptions accessor forwards to its
 * RunOptionsImp body through imp().
 */
#include "app/korvessa2_0/settings/RunOptions.h"

#include <cstdlib>

#include "app/korvessa2_0/defs/profile/DefaultProfile.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/settings/RunOptionsImp.h"

void RunOptionsImp::setOption(int32_t code, const std::string& value)
{
    const bool isTrue = value == "true";
    switch (code) {
    case RunOptions::ReviewOOS:
        reviewOOS = isTrue;
        break;
    case RunOptions::GenerateOOSXML:
        generateOOSXML = isTrue;
        break;
    case RunOptions::TracingAgentRHS:
        traceAgentRHS = isTrue;
        break;
    case RunOptions::TracingAgentCOOS:
        traceAgentCOOS = isTrue;
        break;
    case RunOptions::TracingServer:
        // strtol with base 0 takes a prefix into account: "0x10" gives 16, "010" gives 8, and text
        // with no leading number gives 0.
        serverTrace = int32_t(std::strtol(value.c_str(), nullptr, 0));
        break;
    case RunOptions::COOSConfirmDelaySecs:
    case RunOptions::DoCOOSStep:
    case RunOptions::OOSFormat:
    case RunOptions::OOSXMLChunkSize:
    case RunOptions::MaxParallelCompares:
        overrides.emplace(code, value); // an earlier value of the code stays
        break;
    default:
        break;
    }
}

std::string RunOptionsImp::getOverride(int32_t code) const
{
    auto it = overrides.find(code);
    // A missing override and an override whose text is empty both come back as an empty string.
    return it == overrides.end() ? std::string() : it->second;
}

// isDefault is optional and, when given, is set on every path before the return.
std::string RunOptionsImp::getValue(int32_t code, bool* isDefault) const
{
    auto it = overrides.find(code);
    if (it != overrides.end()) {
        if (isDefault)
            *isDefault = false;
        return it->second;
    }
    if (isDefault)
        *isDefault = true;
    const QVProfile* profile = DefaultProfile::get();
    const QVProfile::QVProfileAttribute attribute = QVProfile::toAttribute(code);
    // With no default profile, or a code the profile does not know, the result is empty while
    // isDefault stays true.
    if (!profile || attribute == QVProfile::NoAttribute)
        return std::string();
    return profile->getValue(attribute).getValue();
}

RunOptions::RunOptions() : RWHandleBase(new RunOptionsImp())
{ }
RunOptions::RunOptions(const RunOptions& other) : RWHandleBase(other)
{ }
RunOptions& RunOptions::operator=(const RunOptions& other)
{
    RWHandleBase::operator=(other);
    return *this;
}
RunOptions::~RunOptions() = default;

RunOptionsImp& RunOptions::imp() const
{
    // The cast holds because the default constructor gives the handle a RunOptionsImp body, and
    // copies take their body from another RunOptions.
    return static_cast<RunOptionsImp&>(body());
}

void RunOptions::setOption(int32_t code, const std::string& value)
{
    imp().setOption(code, value);
}
bool RunOptions::isReviewOOS() const
{
    return imp().reviewOOS;
}
bool RunOptions::isGenerateOOSXML() const
{
    return imp().generateOOSXML;
}
bool RunOptions::isTraceAgentRHS() const
{
    return imp().traceAgentRHS;
}
bool RunOptions::isTraceAgentCOOS() const
{
    return imp().traceAgentCOOS;
}
int32_t RunOptions::getServerTrace() const
{
    return imp().serverTrace;
}
bool RunOptions::isServerTraceSet(int32_t mask) const
{
    // Any shared bit is enough: with a trace of 5, mask 4 gives true and mask 2 gives false.
    return (imp().serverTrace & mask) != 0;
}
std::string RunOptions::getOverride(int32_t code) const
{
    return imp().getOverride(code);
}
std::string RunOptions::getValue(int32_t code, bool* isDefault) const
{
    return imp().getValue(code, isDefault);
}
