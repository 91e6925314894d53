#pragma once
// Test implementations of the service operations record which one ran.

#include <string>

struct soap;

int recordOperationCall(struct soap* soap, const char* operation);
const std::string& lastOperationCall();
void clearOperationCalls();
