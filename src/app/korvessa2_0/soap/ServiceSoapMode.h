#pragma once
// Mode flags for every SOAP context of the service, server and client alike:
// texts travel as UTF-8 unchanged. Strict XML validation stays off. Initialise a
// context with soap_init1(soap, kServiceSoapMode) (or soap_new1), or add these
// flags with soap_set_mode.

#include <stdsoap2.h>

constexpr int kServiceSoapMode = SOAP_C_UTFSTRING;
