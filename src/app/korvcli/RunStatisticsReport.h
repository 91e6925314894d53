#pragma once
// The statistics of a finished run as labelled lines, and the run's finished
// status as the client's outcome.

#include <ctime>
#include <string>

#include "app/korvcli/ClientSession.h"
#include "app/korvcli/RunOutcome.h"
#include "app/korvcli/RunRequest.h"

RunOutcome reportRunStatistics(const RunRequest& request, ClientSession& session, const ConnectionSettings& settings);

// "YYYY-MM-DD hh:mm:ss" from the fields as received; empty for no time.
std::string formatTimestamp(const struct tm* time);
