#pragma once

#include <string>

// The toolkit's character string; on this platform the standard string.
using RWCString = std::string;
