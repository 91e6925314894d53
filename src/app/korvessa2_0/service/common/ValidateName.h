#pragma once
// The check of a new object's name: at most a maximum number of bytes, made
// only of A-Z, a-z, 0-9, "_", ".", "$", "=" and "\". Every other byte (blank,
// hyphen, bytes of 128 and above) is refused, and so is an empty name.
//
//     if (!validateName(errors, "Group", name, 50))
//         return false; // errors holds code 179 or 177

#include <cstddef>

class SoapError;

// True when the name passes; otherwise exactly one error was added: 179
// (kind, maximum, name) when it is too long (the characters are not looked
// at then), else 177 (kind, name) for an empty name or the first byte
// outside the set. A null name (a missing element, checked elsewhere) passes.
bool validateName(SoapError& errors, const char* kind, const char* name, unsigned maximumLength);
