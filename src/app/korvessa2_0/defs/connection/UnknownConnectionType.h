#pragma once
// The type stored for a connection created without one.

constexpr const char* kUnknownConnectionType = "unknown";
