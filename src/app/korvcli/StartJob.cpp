/*
 * Starts one job run from a RunRequest and optionally waits for it and prints its statistics.
 * startJob checks flag combinations, opens a session, then asks the server in turn for the job and
 * group, the compare pair, the profile and the named partitions; each lookup stores what later
 * steps need back into the request. submitRun prepares the run, applies options, partition
 * overrides and pair selection in one modify call when any exist, and starts it, saving the run id
 * for waitForRun and the report. Every service call sits between beginCall and endCall, and texts
 * and arrays built for a call live in the context's memory until that endCall.
 */
#include "app/korvcli/StartJob.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/korvcli/RunStatisticsReport.h"

namespace {

using P = PartitionOption;

// A text kept in the call's memory, released by the call bracket.
char* callText(ClientSession& session, const std::string& text)
{
    // soap_strdup copies the text into the context, so the pointer stays valid after the
    // std::string is gone, even a temporary, until the bracket ends.
    return soap_strdup(session.context(), text.c_str());
}

bool anyPartitionField(const RunRequest& request)
{
    // Walks all twelve options by enum value, 0 to TargetHexEnd; the const_cast only reaches
    // partitionField, which is non-const but just returns a reference.
    for (int i = 0; i <= static_cast<int>(P::TargetHexEnd); ++i)
        if (!const_cast<RunRequest&>(request).partitionField(static_cast<P>(i)).empty())
            return true;
    return false;
}

bool anyKey(const RunRequest& request, bool source)
{
    // A side's four key options are consecutive from AsciiStart: ASCII start and end, then hex
    // start and end.
    P first = source ? P::SourceAsciiStart : P::TargetAsciiStart;
    for (int k = 0; k < 4; ++k)
        if (!const_cast<RunRequest&>(request).partitionField(static_cast<P>(static_cast<int>(first) + k)).empty())
            return true;
    return false;
}

// An Enscribe side names the catalog "Enscribe..." in its table attributes.
bool isEnscribeTable(const qv__TableInfo& table)
{
    // Only an exact match of both attribute name and value counts; a null value or an empty array
    // gives false.
    for (int i = 0; i < table.attributes.__size && table.attributes.__ptr; ++i) {
        const qv__NameValuePair& attribute = table.attributes.__ptr[i];
        if (attribute.name == qvNameTypeTableInfoCatalogName && attribute.value &&
            strcmp(attribute.value, "Enscribe...") == 0)
            return true;
    }
    return false;
}

} // namespace

bool findJobGroup(RunRequest& request, ClientSession& session, const ConnectionSettings& settings)
{
    // With no job name nothing is looked up and no message is printed; startJob then reports
    // NotFound.
    if (request.jobName.empty())
        return false;
    qv__JobGetResponse response;
    soap_default_qv__JobGetResponse(session.context(), &response);
    session.beginCall();
    if (soap_call_qv__JobGet(session.context(), settings.endpoint().c_str(), nullptr,
                             callText(session, request.jobName), response) != SOAP_OK) {
        session.printFault("qv:JobGet() failed");
        session.endCall();
        return false;
    }
    // Without a group name, a successful JobGet alone counts as found. With one, a null job or no
    // group of that name leaves found false.
    bool found = request.groupName.empty();
    if (!found && response.job) {
        const qv__ArrayOfGroupLite& groups = response.job->groups;
        for (int i = 0; i < groups.__size && groups.__ptr && !found; ++i)
            found = groups.__ptr[i].name && request.groupName == groups.__ptr[i].name;
    }
    session.endCall();
    // Printed only for a missing group; a failed JobGet has already printed its fault.
    if (!found)
        printf("Group '%s' not found\n", request.groupName.c_str());
    return found;
}

bool findGroupComparePair(RunRequest& request, ClientSession& session, const ConnectionSettings& settings)
{
    qv__GroupGetResponse response;
    soap_default_qv__GroupGetResponse(session.context(), &response);
    session.beginCall();
    if (soap_call_qv__GroupGet(session.context(), settings.endpoint().c_str(), nullptr,
                               callText(session, request.groupName), response) != SOAP_OK) {
        session.printFault("qv:GroupGet() failed");
        session.endCall();
        return false;
    }
    bool found = false;
    if (response.group) {
        const qv__ArrayOfComparePairLite& pairs = response.group->compare_pairs;
        for (int i = 0; i < pairs.__size && pairs.__ptr && !found; ++i) {
            const qv__ComparePairLite& pair = pairs.__ptr[i];
            // The first pair with this name wins, and the loop stops there. Its table kinds and id
            // feed checkPartitions, the run's pair selection and the partition override.
            if (!pair.name || request.comparePairName != pair.name)
                continue;
            request.sourceIsEnscribe = isEnscribeTable(pair.src_table);
            request.targetIsEnscribe = isEnscribeTable(pair.targ_table);
            request.comparePairId = pair.id;
            found = true;
        }
    }
    session.endCall();
    if (!found)
        printf("Compare pair '%s' not found\n", request.comparePairName.c_str());
    return found;
}

bool checkProfile(RunRequest& request, ClientSession& session, const ConnectionSettings& settings)
{
    if (request.profileName.empty())
        return true;
    qv__ProfileGetResponse response;
    soap_default_qv__ProfileGetResponse(session.context(), &response);
    session.beginCall();
    // Any failure of ProfileGet, transport errors included, is reported as a missing profile, and
    // no fault is printed.
    bool found = soap_call_qv__ProfileGet(session.context(), settings.endpoint().c_str(), nullptr,
                                          callText(session, request.profileName), response) == SOAP_OK;
    session.endCall();
    if (!found)
        printf("Profile '%s' not found\n", request.profileName.c_str());
    return found;
}

bool findSqlPartition(const qv__PartitionInfo* partitions, const std::string& name)
{
    // A null list at any level means the name cannot be found; names are compared exactly.
    if (!partitions || !partitions->where_clauses || !partitions->where_clauses->__ptr)
        return false;
    for (int i = 0; i < partitions->where_clauses->__size; ++i)
        if (partitions->where_clauses->__ptr[i].name && name == partitions->where_clauses->__ptr[i].name)
            return true;
    return false;
}

bool findEnscribePartition(const qv__PartitionInfo* partitions, const std::string& name)
{
    if (!partitions || !partitions->enscribe_partitions || !partitions->enscribe_partitions->__ptr)
        return false;
    for (int i = 0; i < partitions->enscribe_partitions->__size; ++i)
        if (partitions->enscribe_partitions->__ptr[i].name && name == partitions->enscribe_partitions->__ptr[i].name)
            return true;
    return false;
}

bool checkPartitions(RunRequest& request, ClientSession& session, const ConnectionSettings& settings)
{
    if (!anyPartitionField(request))
        return true;
    // Index 0 is the source side and 1 the target, matching anyKey's side == 0 test.
    const bool enscribe[2] = {request.sourceIsEnscribe, request.targetIsEnscribe};
    const std::string* predicate[2] = {&request.sourcePredicate, &request.targetPredicate};
    for (int side = 0; side < 2; ++side) {
        // Enscribe sides may take keys but no predicate, and SQL sides a predicate but no keys.
        // The source side is checked first, so only the first clash prints.
        if (enscribe[side] && !predicate[side]->empty()) {
            printf("You cannot specify SQL partitions for Enscribe\n");
            return false;
        }
        if (!enscribe[side] && anyKey(request, side == 0)) {
            printf("You cannot specify ascii/hex keys for SQL tables\n");
            return false;
        }
    }
    // Predicates and keys need no server check; only named partitions are looked up.
    if (request.sourcePartitionName.empty() && request.targetPartitionName.empty())
        return true;

    struct soap* soap = session.context();
    qv__GroupLite group;
    soap_default_qv__GroupLite(soap, &group);
    group.name = callText(session, request.groupName);
    qv__ArrayOfCPGetFlags flags;
    soap_default_qv__ArrayOfCPGetFlags(soap, &flags);
    // flags points at this local array, which only has to last until the call below returns.
    enum qv__CPGetFlags wanted[] = {qvCPGetFlagLite, qvCPGetFlagSrcPartition, qvCPGetFlagTargPartition};
    flags.__ptr = wanted;
    flags.__size = 3;
    qv__ComparePairGetByIdResponse response;
    soap_default_qv__ComparePairGetByIdResponse(soap, &response);
    session.beginCall();
    if (soap_call_qv__ComparePairGetById(soap, settings.endpoint().c_str(), nullptr, &group, request.comparePairId,
                                         &flags, response) != SOAP_OK) {
        session.printFault("qv:ComparePairGetById() failed");
        session.endCall();
        return false;
    }
    const qv__ComparePair* pair = response.compare_pair;
    bool fits = true;
    if (!request.sourcePartitionName.empty()) {
        // A response with no compare pair makes any named partition not found.
        const qv__PartitionInfo* info = pair ? pair->src_partition : nullptr;
        bool found = request.sourceIsEnscribe ? findEnscribePartition(info, request.sourcePartitionName)
                                              : findSqlPartition(info, request.sourcePartitionName);
        if (!found) {
            printf("Source partition '%s' not found\n", request.sourcePartitionName.c_str());
            fits = false;
        }
    }
    // The target is checked only when the source fit, so at most one not-found message prints.
    if (fits && !request.targetPartitionName.empty()) {
        const qv__PartitionInfo* info = pair ? pair->targ_partition : nullptr;
        bool found = request.targetIsEnscribe ? findEnscribePartition(info, request.targetPartitionName)
                                              : findSqlPartition(info, request.targetPartitionName);
        if (!found) {
            printf("Target partition '%s' not found\n", request.targetPartitionName.c_str());
            fits = false;
        }
    }
    session.endCall();
    return fits;
}

bool findRunGroupId(RunRequest& request, ClientSession& session, const ConnectionSettings& settings)
{
    // Needs runJobHandle from RunJobPrepare, so it can only run after that call in submitRun.
    qv__RunJobDescribeResponse response;
    soap_default_qv__RunJobDescribeResponse(session.context(), &response);
    session.beginCall();
    if (soap_call_qv__RunJobDescribe(session.context(), settings.endpoint().c_str(), nullptr, request.runJobHandle,
                                     response) != SOAP_OK) {
        session.printFault("qv:RunJobDescribe() failed");
        session.endCall();
        return false;
    }
    const qv__ArrayOfRunCompareGroup* groups = response.job.groups;
    // If no group matches, groupId keeps its earlier value (0 unless set before), and the call
    // still counts as a success.
    for (int i = 0; groups && groups->__ptr && i < groups->__size; ++i) {
        if (groups->__ptr[i].name && request.groupName == groups->__ptr[i].name) {
            request.groupId = groups->__ptr[i].group_id;
            break;
        }
    }
    session.endCall();
    return true;
}

qv__ArrayOfRunFlags* buildComparePairSelection(const RunRequest& request, ClientSession& session,
                                               qv__ArrayOfRunPair*& pairs)
{
    // pairs is cleared first so a run without a compare pair gets null for both arrays.
    pairs = nullptr;
    if (request.comparePairName.empty())
        return nullptr;
    struct soap* soap = session.context();
    qv__ArrayOfRunFlags* flags = soap_new_qv__ArrayOfRunFlags(soap);
    flags->__ptr = static_cast<enum qv__RunFlags*>(soap_malloc(soap, sizeof(enum qv__RunFlags)));
    flags->__ptr[0] = qvRunFlagRunPairs;
    flags->__size = 1;
    pairs = soap_new_qv__ArrayOfRunPair(soap);
    pairs->__ptr = soap_new_qv__RunPair(soap, 1);
    pairs->__size = 1;
    // groupId comes from findRunGroupId, so the describe step must run before this. The unsigned
    // ids are cast to int to fit the RunPair fields.
    pairs->__ptr[0].group_id = request.groupId;
    pairs->__ptr[0].compare_pair_id = static_cast<int>(request.comparePairId);
    pairs->__ptr[0].delta_run_id = static_cast<int>(request.deltaRunId);
    return flags;
}

qv__ArrayOfNameValuePair* buildRunOptions(const RunRequest& request, ClientSession& session)
{
    // Indexed by oosFormat; entry 0 is never sent because only codes 1 to 4 pass the check below.
    // For example, 3 sends "both".
    static const char* const kOosFormats[] = {"", "binary", "xml", "both", "none"};
    // Names and texts are gathered first so the array can be allocated at its final size; each
    // option is added only when its field differs from its not-given value.
    std::vector<std::pair<qv__NameTypes, std::string>> options;
    if (!request.profileName.empty())
        options.emplace_back(qvNameTypeRunOptionsProfileOverride, request.profileName);
    if (request.oosXmlOnly)
        options.emplace_back(qvNameTypeRunOptionsGeneralGenerateOOSXML, "true");
    if (request.reviewOos)
        options.emplace_back(qvNameTypeRunOptionsGeneralReviewOOS, "true");
    if (request.threadCount != -1)
        options.emplace_back(qvNameTypeProfileGeneralMaxParallelCompares, std::to_string(request.threadCount));
    if (request.coosDelay != -1)
        options.emplace_back(qvNameTypeCOOSConfirmDelaySecs, std::to_string(request.coosDelay));
    if (request.coosMode != 0)
        options.emplace_back(qvNameTypeDoCOOSStep, request.coosMode < 0 ? "false" : "true");
    if (request.oosFormat >= 1 && request.oosFormat <= 4)
        options.emplace_back(qvNameTypeProfileGeneralOOSFormat, kOosFormats[request.oosFormat]);
    if (request.oosXmlChunkRows != -1)
        options.emplace_back(qvNameTypeProfileGeneralOOSXMLChunkSize, std::to_string(request.oosXmlChunkRows));
    if (request.traceRowHash)
        options.emplace_back(qvNameTypeRunOptionsTracingAgentRHS, "true");
    if (request.traceCoos)
        options.emplace_back(qvNameTypeRunOptionsTracingAgentCOOS, "true");
    // The flags are sent as a signed number; for example, 4294967295 becomes "-1".
    if (request.serverTraceFlags != 0)
        options.emplace_back(qvNameTypeRunOptionsTracingServer,
                             std::to_string(static_cast<int32_t>(request.serverTraceFlags)));
    // Null tells submitRun there are no options to send.
    if (options.empty())
        return nullptr;
    struct soap* soap = session.context();
    qv__ArrayOfNameValuePair* list = soap_new_qv__ArrayOfNameValuePair(soap);
    list->__ptr = soap_new_qv__NameValuePair(soap, static_cast<int>(options.size()));
    list->__size = static_cast<int>(options.size());
    for (size_t i = 0; i < options.size(); ++i) {
        qv__NameValuePair& entry = list->__ptr[i];
        entry.name = options[i].first;
        entry.value = callText(session, options[i].second);
        // Every option is marked as not a default value.
        entry.is_default = static_cast<bool*>(soap_malloc(soap, sizeof(bool)));
        *entry.is_default = false;
    }
    return list;
}

namespace {

// One side of a partition override: the first of name, predicate, ASCII keys
// and hexadecimal keys that is given.
void fillOverrideSide(ClientSession& session, bool enscribe, const std::string& name, const std::string& predicate,
                      const std::string* ascii, const std::string* hex, char*& partitionName, char*& whereClause,
                      qv__EnscribePartition*& enscribePartition)
{
    struct soap* soap = session.context();
    auto newPartition = [&]() {
        qv__EnscribePartition* partition = soap_new_qv__EnscribePartition(soap);
        soap_default_qv__EnscribePartition(soap, partition);
        return partition;
    };
    // A missing start or end key leaves that pointer as set by soap_default, so a range with one
    // bound is sent with only that bound.
    auto keyRange = [&](const std::string* keys, bool isAscii) {
        qv__EnscribePartition* partition = newPartition();
        if (!keys[0].empty())
            partition->start_key = callText(session, keys[0]);
        if (!keys[1].empty())
            partition->end_key = callText(session, keys[1]);
        partition->is_ascii = isAscii;
        partition->is_default = static_cast<bool*>(soap_malloc(soap, sizeof(bool)));
        *partition->is_default = false;
        enscribePartition = partition;
    };
    // Only the first given of name, predicate, ASCII keys and hex keys is sent. An Enscribe name
    // goes both into the partition name and inside an Enscribe partition; an SQL name goes only
    // into the partition name. With nothing given, the side keeps its soap_default values.
    if (!name.empty()) {
        partitionName = callText(session, name);
        if (enscribe) {
            enscribePartition = newPartition();
            enscribePartition->name = callText(session, name);
        }
    } else if (!predicate.empty()) {
        whereClause = callText(session, predicate);
    } else if (!ascii[0].empty() || !ascii[1].empty()) {
        keyRange(ascii, true);
    } else if (!hex[0].empty() || !hex[1].empty()) {
        keyRange(hex, false);
    }
}

} // namespace

qv__ArrayOfPartitionOverride* buildPartitionOverrides(const RunRequest& request, ClientSession& session)
{
    // In a whole-job run startJob has cleared every partition field, so no override is built.
    if (!anyPartitionField(request))
        return nullptr;
    struct soap* soap = session.context();
    qv__ArrayOfPartitionOverride* list = soap_new_qv__ArrayOfPartitionOverride(soap);
    list->__ptr = soap_new_qv__PartitionOverride(soap, 1);
    list->__size = 1;
    qv__PartitionOverride& entry = list->__ptr[0];
    soap_default_qv__PartitionOverride(soap, &entry);
    // groupId and comparePairId come from findRunGroupId and findGroupComparePair, so both must
    // have run.
    entry.group_id = request.groupId;
    entry.compare_pair_id = static_cast<int>(request.comparePairId);
    // Start and end keys are copied into pairs so fillOverrideSide reads [0] as the start and [1]
    // as the end.
    const std::string sourceAscii[2] = {request.sourceAsciiStartKey, request.sourceAsciiEndKey};
    const std::string sourceHex[2] = {request.sourceHexStartKey, request.sourceHexEndKey};
    const std::string targetAscii[2] = {request.targetAsciiStartKey, request.targetAsciiEndKey};
    const std::string targetHex[2] = {request.targetHexStartKey, request.targetHexEndKey};
    fillOverrideSide(session, request.sourceIsEnscribe, request.sourcePartitionName, request.sourcePredicate,
                     sourceAscii, sourceHex, entry.src_partition_name, entry.src_where_clause,
                     entry.src_enscribe_partition);
    fillOverrideSide(session, request.targetIsEnscribe, request.targetPartitionName, request.targetPredicate,
                     targetAscii, targetHex, entry.targ_partition_name, entry.targ_where_clause,
                     entry.targ_enscribe_partition);
    return list;
}

bool submitRun(RunRequest& request, ClientSession& session, const ConnectionSettings& settings)
{
    struct soap* soap = session.context();
    const std::string url = settings.endpoint();
    qv__RunJobPrepareResponse prepared;
    soap_default_qv__RunJobPrepareResponse(soap, &prepared);
    session.beginCall();
    if (soap_call_qv__RunJobPrepare(soap, url.c_str(), nullptr, callText(session, request.jobName), prepared) !=
        SOAP_OK) {
        session.printFault("qv:RunJobPrepare() failed");
        session.endCall();
        return false;
    }
    // The handle names this prepared run in every later call.
    request.runJobHandle = prepared.run_job_handle;
    session.endCall();

    // The group id is only needed, and only looked up, when a single pair is run.
    if (!request.comparePairName.empty() && !findRunGroupId(request, session, settings))
        return false;

    // The lists live in the context's memory until the endCall of the
    // RunJobModify call that sends them.
    qv__ArrayOfRunPair* pairs = nullptr;
    qv__ArrayOfRunFlags* flags = buildComparePairSelection(request, session, pairs);
    qv__ArrayOfNameValuePair* options = buildRunOptions(request, session);
    qv__ArrayOfPartitionOverride* overrides = buildPartitionOverrides(request, session);
    // RunJobModify is skipped when there is nothing to change; pairs is set exactly when flags is.
    if (flags || pairs || options || overrides) {
        qv__RunJobModifyResponse modified;
        soap_default_qv__RunJobModifyResponse(soap, &modified);
        session.beginCall();
        // deltaMode >= 0 is sent as a flag: -1 from setNoDeltaBase sends false, while the default
        // 0 and the whole-job 1 send true.
        if (soap_call_qv__RunJobModify(soap, url.c_str(), nullptr, request.runJobHandle, options, overrides, flags,
                                       pairs, request.deltaMode >= 0, modified) != SOAP_OK) {
            session.printFault("qv:RunJobModify() failed");
            session.endCall();
            return false;
        }
        session.endCall();
    }

    qv__RunJobResponse started;
    soap_default_qv__RunJobResponse(soap, &started);
    session.beginCall();
    if (soap_call_qv__RunJob(soap, url.c_str(), nullptr, request.runJobHandle, started) != SOAP_OK) {
        session.printFault("qv:RunJob() failed");
        session.endCall();
        return false;
    }
    // The run id triple is kept for waitForRun and reportRunStatistics.
    request.runId[0] = started.run_id.run_id;
    request.runId[1] = started.run_id.group_num;
    request.runId[2] = started.run_id.compare_pair_num;
    session.endCall();
    return true;
}

bool waitForRun(RunRequest& request, ClientSession& session, const ConnectionSettings& settings)
{
    struct soap* soap = session.context();
    const std::string url = settings.endpoint();
    for (;;) {
        // Sleeps before every poll, the first included. pollInterval is in milliseconds, so 60
        // gives 60000 microseconds; zero or a negative value polls with no pause.
        usleep(static_cast<useconds_t>(request.pollInterval > 0 ? request.pollInterval : 0) * 1000);
        qv__RunId id;
        soap_default_qv__RunId(soap, &id);
        id.run_id = request.runId[0];
        id.group_num = request.runId[1];
        id.compare_pair_num = request.runId[2];
        qv__RunJobRunningResponse response;
        soap_default_qv__RunJobRunningResponse(soap, &response);
        session.beginCall();
        if (soap_call_qv__RunJobRunning(soap, url.c_str(), nullptr, &id, response) != SOAP_OK) {
            session.printFault("qv:RunJobRunning() failed");
            session.endCall();
            return false;
        }
        // The loop ends only when the server reports the run no longer running or a call fails.
        bool running = response.status;
        session.endCall();
        if (!running)
            return true;
    }
}

RunOutcome startJob(RunRequest& request, const ConnectionSettings& settings)
{
    // Flag combinations are checked before any session is opened: -c and -g go together, delta
    // flags need -c, and the two delta forms exclude each other.
    if (!request.comparePairName.empty() && request.groupName.empty()) {
        printf("-c requires -g\n");
        return RunOutcome::BadFlags;
    }
    if (request.comparePairName.empty() && !request.groupName.empty()) {
        printf("-g requires -c\n");
        return RunOutcome::BadFlags;
    }
    if ((request.deltaRunId != 0 || request.deltaMode != 0) && request.comparePairName.empty()) {
        printf("-rd0 and -rdN require -c\n");
        return RunOutcome::BadFlags;
    }
    if (request.deltaRunId != 0 && request.deltaMode != 0) {
        printf("-rd0 and -rdN are not allowed together.\n");
        return RunOutcome::BadFlags;
    }
    // From here every path reaches stopSession, except a failed startSession.
    ClientSession session;
    if (!session.startSession(settings))
        return RunOutcome::ServiceFailure;

    RunOutcome outcome = RunOutcome::Submitted;
    if (!findJobGroup(request, session, settings)) {
        outcome = RunOutcome::NotFound;
    } else {
        bool found = true;
        // After the checks above, group and pair are either both given or both absent.
        if (!request.groupName.empty() && !request.comparePairName.empty()) {
            found = findGroupComparePair(request, session, settings);
        } else {
            // A whole-job run takes no partitions and always uses delta processing.
            for (int i = 0; i <= static_cast<int>(P::TargetHexEnd); ++i)
                request.partitionField(static_cast<P>(i)).clear();
            // Set after the delta checks, so a whole-job run never trips them; deltaMode 1 makes
            // submitRun send true for delta processing.
            request.deltaRunId = 0;
            request.deltaMode = 1;
        }
        // Order matters: checkPartitions reads the Enscribe flags that findGroupComparePair
        // stored, and the chain stops at the first failure.
        if (!found || !checkProfile(request, session, settings) || !checkPartitions(request, session, settings)) {
            outcome = RunOutcome::NotFound;
        } else if (!submitRun(request, session, settings)) {
            printf("startJob() failed\n");
            outcome = RunOutcome::ServiceFailure;
        } else {
            printf("Run ID: (%d, %d, %d)\n", request.runId[0], request.runId[1], request.runId[2]);
            fflush(stdout);
            // Only -1 skips waiting. An oosXmlOnly run that finishes is reported as FinishedInSync
            // without reading statistics.
            if (request.pollInterval == -1)
                outcome = RunOutcome::Submitted;
            else if (!waitForRun(request, session, settings))
                outcome = RunOutcome::ServiceFailure;
            else if (request.oosXmlOnly)
                outcome = RunOutcome::FinishedInSync;
            else
                outcome = reportRunStatistics(request, session, settings);
        }
    }
    session.stopSession(settings);
    fflush(stdout);
    return outcome;
}
