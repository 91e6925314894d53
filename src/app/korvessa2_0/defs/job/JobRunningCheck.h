#pragma once
// Whether a job runs now. The run machinery, which sits above the definitions,
// installs the answer when its registry is made; until then no job runs. A job
// definition asks before it is removed.
#include <cstdint>

using JobRunningCheck = bool (*)(int32_t jobId);

void setJobRunningCheck(JobRunningCheck check);
bool isJobRunning(int32_t jobId);
