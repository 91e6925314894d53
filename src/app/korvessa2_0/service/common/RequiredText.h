#pragma once
// A required string element of a request that arrived without a value:
// code 15 with the element's name, so the client learns which one.

class SoapError;

// True when the text is present; otherwise adds code 15 (element name).
bool requireText(SoapError& errors, const char* text, const char* elementName);
