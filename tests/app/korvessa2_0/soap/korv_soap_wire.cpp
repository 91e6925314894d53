// korv_soap_wire: reads one value of the web service from standard input with
// the generated readers and writes it back to standard output.
//   korv_soap_wire [--soap12] [--strict] [--envelope] <type-name | ->
// type-name: "SOAP-ENV:Header", "SOAP-ENV:Fault", an XML type name such as
// "qv:RunId", or "-" to choose the type from the element's xsi:type or name.
// Exit status 0 on success, else 1 with the gSOAP status on standard error.

#include "WireRoundTrip.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    WireOptions options;
    const char* typeName = nullptr;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--soap12"))
            options.soap12 = true;
        else if (!std::strcmp(argv[i], "--strict"))
            options.strict = true;
        else if (!std::strcmp(argv[i], "--envelope"))
            options.envelope = true;
        else if (!typeName && argv[i][0] != '-')
            typeName = argv[i];
        else if (!typeName && !std::strcmp(argv[i], "-"))
            typeName = argv[i];
        else
            usage = true;
    }
    if (usage || !typeName) {
        std::fprintf(stderr, "usage: korv_soap_wire [--soap12] [--strict] [--envelope] <type-name | ->\n");
        return 2;
    }
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    WireResult r = wireRoundTrip(std::strcmp(typeName, "-") ? typeName : "", input, options);
    if (r.status) {
        std::fprintf(stderr, "korv_soap_wire: gSOAP status %d\n", r.status);
        return 1;
    }
    std::cout << r.xml << '\n';
    return 0;
}
