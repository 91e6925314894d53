/*
 * Text helpers for agent traces and settings: masking password values, parsing the reply time-out,
 * and checking START field text.
 */
#include "app/korvessa2_0/agent/channel/AgentTraceText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string maskPasswordAttributes(const char* text, int32_t length)
{
    static const char kAttribute[] = "password=\"";
    const size_t attributeLength = sizeof kAttribute - 1;
    // A null text, or a length of zero or less, gives an empty input.
    std::string in(text ? text : "", text && length > 0 ? size_t(length) : 0);
    std::string out;
    size_t from = 0;
    for (size_t at = in.find(kAttribute); at != std::string::npos; at = in.find(kAttribute, from)) {
        // Only a whole attribute name: preceded by a blank or the start.
        const size_t valueStart = at + attributeLength;
        // A name joined to other text, as in xpassword=", is copied through its quote unmasked,
        // and the search goes on past it.
        if (at > 0 && in[at - 1] != ' ' && in[at - 1] != '\n' && in[at - 1] != '\t') {
            out.append(in, from, valueStart - from);
            from = valueStart;
            continue;
        }
        size_t valueEnd = in.find('"', valueStart);
        if (valueEnd == std::string::npos)
            valueEnd = in.size();
        out.append(in, from, valueStart - from);
        out += "********";
        // The closing quote is copied from here; an unterminated value is masked up to the end.
        from = valueEnd;
    }
    out.append(in, from, std::string::npos);
    return out;
}

int32_t agentReplyTimeout(const char* seconds)
{
    const int32_t kDefault = 600000;
    if (!seconds || !*seconds)
        return kDefault;
    for (const char* p = seconds; *p; ++p)
        if (*p < '0' || *p > '9')
            return kDefault;
    errno = 0;
    long long value = std::strtoll(seconds, nullptr, 10);
    // Only digits pass, so there is no sign, and the cap keeps value * 100 within int32: "30"
    // gives 3000, and 21474836 gives 2147483600.
    if (errno != 0 || value < 1 || value > 21474836)
        return kDefault;
    return int32_t(value * 100);
}

bool isStartFieldText(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}
