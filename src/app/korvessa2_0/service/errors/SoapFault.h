#pragma once
// The shared ways operations report failures: the error list as the call's
// SOAP fault, an absent required element, and a repository failure.

#include <stdsoap2.h>

#include "app/korvessa2_0/service/errors/SoapError.h"

class DBConnection;

// Puts the fault for a non-empty list into the context: a sender fault whose
// subcode is the first error's code and whose string is the last message, with
// the whole list as a Fault value in the detail. An empty list adds nothing.
void soapErrorToFault(const SoapError& errors, struct soap* soap);

// One error line "Unexpected null value for '<name>' at <file>.<line>".
int logNullElement(const char* elementName, const char* sourceFile, int line);

// Code 30 with the connection's last status, then with each vendor error
// number that is set (the second only when the first is). Returns 0.
int addPersistenceError(SoapError& errors, const DBConnection& connection);
