/*
 * Converts raw bytes into XML attribute text by replacing the five special characters with
 * entities, and checks bytes against the printable ASCII range; neither function keeps any state.
 */
#include "app/korvessa2_0/run/oosxml/OOSXMLText.h"

void appendEscaped(std::string& out, const unsigned char* bytes, int length)
{
    // A length of zero or below appends nothing, and bytes from 0x80 up are copied unchanged, one
    // char each.
    for (int i = 0; i < length; ++i) {
        switch (bytes[i]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += char(bytes[i]);
        }
    }
}

std::string escapeAttribute(const std::string& text)
{
    std::string out;
    // The reserve is only a lower bound: "a&b" grows to the 7 characters "a&amp;b".
    out.reserve(text.size());
    appendEscaped(out, reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    return out;
}

bool isPrintableText(const unsigned char* bytes, int length)
{
    for (int i = 0; i < length; ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x7E)
            return false;
    return true;
}
