#pragma once
// The functions the sort library calls back.
#include "bigsort/BigSortApi.h"

extern "C" {
int NSortGetCallback(BigSortDefinition* definition);
int NSortPutCallback(BigSortDefinition* definition);
int NSortCompareFunction(const void* first, const void* second, int secondLength, int firstLength, void* slot);
int NSortApiCallFailedCallback(BigSortDefinition* definition, int code1, int code2, const char* text);
void NSortFileOpenErrorCallback(void* context, const char* path);
void NSortErrorCallback(BigSortDefinition* definition, int code, const char* text);
void* NSortAllocate(void* context, size_t size);
void NSortFree(void* context, void* address);
}

// True for the library's report that it ran out of memory (a shortage that may pass).
bool isMemoryShortage(int code, const char* text);
