#pragma once

#include <string>

// The path of the running program file (empty when it cannot be read).
std::string programFilePath();

// The folder of the running program file, without a trailing "/" ("/" for a
// program in the root folder); empty when the path cannot be read.
std::string programDirectory();
