#pragma once
// The client's two usage texts, line by line, as printUsage writes them.
extern const char* const kMainUsageLines[];
extern const int kMainUsageLineCount;
extern const char* const kRunFlagsUsageLines[];
extern const int kRunFlagsUsageLineCount;
