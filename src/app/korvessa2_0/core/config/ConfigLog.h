#pragma once
// One log line from the configuration code (kind 0 information, 1 error,
// 2 warning; code 0). Nothing is written while no program-wide logger exists.

void configLog(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
