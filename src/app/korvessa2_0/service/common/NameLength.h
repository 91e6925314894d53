#pragma once
// The longest name a connection, profile, user preference or favourite may
// have: longer names are refused before any statement runs (the repository
// would refuse them too, less clearly).

class SoapError;

constexpr unsigned kMaxDefinitionNameLength = 255;

// True when the name is not empty and fits; otherwise adds code 177 (kind,
// "") for an empty name, or 179 (kind, 255, name) for a long one.
bool checkNameLength(SoapError& errors, const char* kind, const char* name);

// True when the name is not empty; otherwise adds code 177 (kind, ""): an
// empty name is a bad name, not a missing element.
bool checkNameNotEmpty(SoapError& errors, const char* kind, const char* name);

// The longest table name a compare pair stores (the repository's column).
constexpr unsigned kMaxTableNameLength = 4000;

// True for a table name that is not empty and fits; otherwise code 177
// ("Table", "") or 179 ("Table", 4000, name). Table names are quoted where
// they are used, so their characters are not looked at.
bool checkTableName(SoapError& errors, const char* name);
