/*
 * Copies the uname fields into a HostDescription and splits a release text into up to three
 * leading dot-separated numbers.
 */
#include "platform/os/HostDescription.h"

#include <sys/utsname.h>

#include <cctype>

HostDescription describeHost()
{
    HostDescription host;
    struct utsname names;
    // On failure every text stays empty and known stays false.
    if (uname(&names) != 0)
        return host;
    host.known = true;
    host.systemName = names.sysname;
    host.nodeName = names.nodename;
    host.release = names.release;
    host.version = names.version;
    host.machine = names.machine;
    return host;
}

ReleaseNumbers parseReleaseNumbers(const std::string& release)
{
    ReleaseNumbers numbers;
    unsigned* const fields[] = {&numbers.major, &numbers.minor, &numbers.patch};
    size_t at = 0;
    for (unsigned* field : fields) {
        // Stops at a field that does not start with a digit, leaving it and later fields 0: "6.x"
        // gives 6 with count 1.
        if (at >= release.size() || !std::isdigit(static_cast<unsigned char>(release[at])))
            break;
        unsigned value = 0;
        while (at < release.size() && std::isdigit(static_cast<unsigned char>(release[at]))) {
            // Kernel release numbers are small; a longer digit run stops growing.
            if (value < 100000000u)
                value = value * 10 + static_cast<unsigned>(release[at] - '0');
            ++at;
        }
        *field = value;
        ++numbers.count;
        // Any character but a dot ends parsing: "6.1.0-18" stops at the dash after patch.
        if (at >= release.size() || release[at] != '.')
            break;
        ++at;
    }
    return numbers;
}
