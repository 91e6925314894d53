#pragma once
// Helpers shared by the wire tests: namespace declarations for hand-written
// input and a look at the text of one element of the written output.

#include <string>

// Namespace declarations for the root element of a test input.
inline const std::string kNs = " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                               " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                               " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                               " xmlns:qv=\"http://korvessa.local/ws/2.0\"";

// The text between the first start tag named `tag` and its end tag, or
// "<absent>" when the output has no such element; "" for an empty element.
inline std::string textOf(const std::string& xml, const std::string& tag)
{
    std::size_t start = xml.find("<" + tag);
    while (start != std::string::npos) {
        char next = xml[start + 1 + tag.size()];
        if (next == ' ' || next == '>' || next == '/')
            break;
        start = xml.find("<" + tag, start + 1);
    }
    if (start == std::string::npos)
        return "<absent>";
    std::size_t open = xml.find('>', start);
    if (xml[open - 1] == '/')
        return "";
    std::size_t close = xml.find("</" + tag + ">", open);
    return xml.substr(open + 1, close - open - 1);
}

// Number of elements named `tag` in the output.
inline int countOf(const std::string& xml, const std::string& tag)
{
    int n = 0;
    for (std::size_t at = xml.find("<" + tag); at != std::string::npos; at = xml.find("<" + tag, at + 1)) {
        char next = xml[at + 1 + tag.size()];
        if (next == ' ' || next == '>' || next == '/')
            ++n;
    }
    return n;
}
