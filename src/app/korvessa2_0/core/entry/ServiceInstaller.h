#pragma once

#include <string>

#include "app/korvessa2_0/core/entry/EntryOptions.h"

// Registers and removes the server as a service, reporting each outcome on
// standard output.
void installService(const EntryOptions& options);
void removeService(const EntryOptions& options);

// The service name of a -name value: every '/' and '\' becomes '_'.
std::string serviceNameOf(const std::string& name);
// The command line that starts the service of that name and root.
std::string serviceCommandLine(const std::string& name, const std::string& root);
