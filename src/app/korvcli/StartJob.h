#pragma once
// "-job": runs a whole job, or one compare pair of it, through the service.
// The flags that belong together are checked first, then the names against the
// server's definitions; the run is prepared, modified, started and, on
// request, waited for and reported.

#include "app/korvcli/ClientSession.h"
#include "app/korvcli/ConnectionSettings.h"
#include "app/korvcli/RunOutcome.h"
#include "app/korvcli/RunRequest.h"

RunOutcome startJob(RunRequest& request, const ConnectionSettings& settings);

// The steps of startJob, each on the open session; the request keeps what they
// learn (compare-pair id, Enscribe markers, run-job handle, group id, run id).
bool findJobGroup(RunRequest& request, ClientSession& session, const ConnectionSettings& settings);
bool findGroupComparePair(RunRequest& request, ClientSession& session, const ConnectionSettings& settings);
bool checkProfile(RunRequest& request, ClientSession& session, const ConnectionSettings& settings);
bool checkPartitions(RunRequest& request, ClientSession& session, const ConnectionSettings& settings);
bool findSqlPartition(const qv__PartitionInfo* partitions, const std::string& name);
bool findEnscribePartition(const qv__PartitionInfo* partitions, const std::string& name);
bool submitRun(RunRequest& request, ClientSession& session, const ConnectionSettings& settings);
bool findRunGroupId(RunRequest& request, ClientSession& session, const ConnectionSettings& settings);
qv__ArrayOfRunFlags* buildComparePairSelection(const RunRequest& request, ClientSession& session,
                                               qv__ArrayOfRunPair*& pairs);
qv__ArrayOfNameValuePair* buildRunOptions(const RunRequest& request, ClientSession& session);
qv__ArrayOfPartitionOverride* buildPartitionOverrides(const RunRequest& request, ClientSession& session);
bool waitForRun(RunRequest& request, ClientSession& session, const ConnectionSettings& settings);
