#pragma once

struct soap;

// The answer of an operation that this server does not offer yet: a SOAP
// fault that names it, so that a client gets a clear reply instead of silence.
int operationNotAvailable(struct soap* soap, const char* operation);
