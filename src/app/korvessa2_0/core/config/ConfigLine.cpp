/*
 * Splits a configuration line at the first blank after the key; the value keeps its inner blanks.
 */
#include "app/korvessa2_0/core/config/ConfigLine.h"

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
} // namespace

bool splitConfigLine(const std::string& line, std::string* key, std::string* value)
{
    size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i >= line.size() || line[i] == '#')
        return false;
    size_t keyEnd = i;
    while (keyEnd < line.size() && !isBlank(line[keyEnd]))
        ++keyEnd;
    size_t v = keyEnd;
    while (v < line.size() && isBlank(line[v]))
        ++v;
    size_t vEnd = line.size();
    // Example: "  port  80 90 \r" gives key "port" and value "80 90"; a "#" after the first
    // non-blank character stays in the key or the value.
    while (vEnd > v && (isBlank(line[vEnd - 1]) || line[vEnd - 1] == '\r'))
        --vEnd;
    if (vEnd == v)
        return false;
    *key = line.substr(i, keyEnd - i);
    *value = line.substr(v, vEnd - v);
    return true;
}
