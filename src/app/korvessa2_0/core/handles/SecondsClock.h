#pragma once

#include <cstdint>
#include <functional>

// Source of the current time in whole seconds since 1970. Handle tables and
// their janitors take one so that tests can move time on at will; the server
// uses systemSeconds.
using SecondsClock = std::function<int64_t()>;

int64_t systemSeconds();
