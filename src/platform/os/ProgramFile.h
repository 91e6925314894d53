#pragma once

#include <string>

// The path of the running program file (empty when it cannot be read).
std::string programFilePath();
