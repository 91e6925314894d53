/*
 * Builds the korvcli line from the job name and an optional override profile. Each name is passed
 * through shellWord so that it stays one shell word.
 */
#include "app/korvessa2_0/service/run/OfferedCommandLine.h"

#include <cctype>
#include <cstring>

std::string shellWord(const std::string& text)
{
    // An empty text is never plain, so it comes back as ''.
    bool plain = !text.empty();
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("_-.,:/@%+=", c))
            plain = false;
    if (plain)
        return text;
    std::string quoted = "'";
    for (char c : text) {
        // For example, it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string offeredCommandLine(const std::string& jobName, const std::string& overrideProfileName)
{
    std::string line = "korvcli -job " + shellWord(jobName);
    if (!overrideProfileName.empty())
        line += " -rP " + shellWord(overrideProfileName);
    return line;
}
