#pragma once
// The port of an agent manager as a request gives it: a TCP port, 1 to 65535.
// Anything else would be stored and later wrapped to some other port, or to
// none, when a connection is made.

class SoapError;

constexpr int kMinManagerPort = 1;
constexpr int kMaxManagerPort = 65535;

// True when the port is in range; otherwise adds code 170 naming the port.
bool checkManagerPort(SoapError& errors, int port);
