#pragma once
// The longest name a connection, profile, user preference or favourite may
// have: longer names are refused before any statement runs (the repository
// would refuse them too, less clearly).

class SoapError;

constexpr unsigned kMaxDefinitionNameLength = 255;

// True when the name fits; otherwise adds code 179 (kind, 255, name).
bool checkNameLength(SoapError& errors, const char* kind, const char* name);
