#pragma once
// One log line from the configuration code (code 0). Nothing is written while
// no program-wide logger exists.
#include "app/korvessa2_0/core/log/Logger.h"

void configLog(Logger::Kind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
