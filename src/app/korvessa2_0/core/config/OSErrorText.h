#pragma once
// The operating system's text for an error number.

#include <string>

std::string osErrorText(int err);
