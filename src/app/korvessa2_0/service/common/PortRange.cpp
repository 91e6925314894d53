/*
 * Range check of an agent manager's port.
 */
#include "app/korvessa2_0/service/common/PortRange.h"

#include <string>

#include "app/korvessa2_0/service/errors/SoapError.h"

bool checkManagerPort(SoapError& errors, int port)
{
    if (port >= kMinManagerPort && port <= kMaxManagerPort)
        return true;
    // Example: port 0 gives code 170 with "Port 0 is outside 1 to 65535".
    const std::string text = "Port " + std::to_string(port) + " is outside " + std::to_string(kMinManagerPort) +
                             " to " + std::to_string(kMaxManagerPort);
    errors.add(170, text.c_str());
    return false;
}
