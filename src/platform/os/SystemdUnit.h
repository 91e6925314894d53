#pragma once

#include <string>

#include "platform/os/ServiceRecord.h"

// The systemd unit that starts a registered service with its command line.
std::string systemdUnitText(const ServiceRecord& record);
