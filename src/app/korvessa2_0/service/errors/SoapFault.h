#pragma once
// The shared ways operations report failures: the error list as the call's
// SOAP fault, an absent required element, a repository failure and an agent
// failure.

#include <stdsoap2.h>

#include <cstdint>

#include "app/korvessa2_0/service/errors/SoapError.h"

class DBConnection;
class RepositoryFailure;
class MetaSession;
struct qv__Error;

// Puts the fault for a non-empty list into the context: a sender fault whose
// subcode is the first error's code and whose string is the last message, with
// the whole list as a Fault value in the detail. An empty list adds nothing.
void soapErrorToFault(const SoapError& errors, struct soap* soap);

// One error of a list as a wire "qv:Error": its code and one parameter per
// text, typed "xsd:dateTime" or "xsd:string", in the context's memory.
void toSoapErrorElement(struct soap* soap, const ErrorElement& element, qv__Error& error);

// One error line "Unexpected null value for '<name>' at <file>.<line>".
int logNullElement(const char* elementName, const char* sourceFile, int line);

// Code 30 with the connection's last status, then with each vendor error
// number that is set (the second only when the first is). Returns 0.
int addPersistenceError(SoapError& errors, const DBConnection& connection);
// The same for a failure kept past its connection.
void addPersistenceError(SoapError& errors, const RepositoryFailure& failure);

// After an agent request of a metadata session failed: code 26 with the
// agent's last error and its text, code 27 with the agent's own error number
// and text when the agent replied with an error, then clears the agent's
// error fields. An unknown connection handle throws MetaSessionBadConnHandle
// before anything is added.
void addAgentError(SoapError& errors, MetaSession& session, uint64_t connection);
