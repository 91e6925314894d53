// The agent reply parser: any bytes, with the first error's line looked up in
// exactly the bytes given.
#include <cstdint>
#include <cstring>
#include <memory>

#include "app/korvessa/xmlutl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // A copy of exactly the input's size, so that a read past it shows.
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    if (size)
        std::memcpy(text.get(), data, size);
    XMLUTL_PARSE_ERROR error;
    xmlDocPtr doc = XMLUTL_parseMemory(text.get(), static_cast<int32_t>(size), &error);
    if (doc) {
        xmlNodePtr root = xmlDocGetRootElement(doc);
        XMLUTL_findChild(root, "/table-description/columns");
        XMLUTL_getAttribute(root, "name", "");
        xmlFreeDoc(doc);
    } else if (error.lineStart && error.lineLength > 0) {
        volatile char last = error.lineStart[error.lineLength - 1];
        (void)last;
    }
    return 0;
}
