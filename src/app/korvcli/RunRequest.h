#pragma once
// Everything the command line says about one job run, and what the client
// learns from the server while it prepares the run. The setters are the only
// checks of single flags: each refuses a repeated or conflicting flag by
// printing its message and answering false. Checks that need the server or
// several flags at once belong to the job run itself.

#include <cstdint>
#include <string>

// The twelve partition options: per side a named partition, a SQL predicate and
// a key range in ASCII or hexadecimal.
enum class PartitionOption {
    SourceName,
    SourcePredicate,
    SourceAsciiStart,
    SourceAsciiEnd,
    SourceHexStart,
    SourceHexEnd,
    TargetName,
    TargetPredicate,
    TargetAsciiStart,
    TargetAsciiEnd,
    TargetHexStart,
    TargetHexEnd
};

struct RunRequest {
    std::string jobName;
    std::string groupName;
    std::string comparePairName;
    std::string profileName;
    bool oosXmlOnly = false;
    bool reviewOos = false;
    int threadCount = -1;
    int coosDelay = -1;
    int coosMode = 0; // -1 off, 1 on, 0 the profile decides
    int oosFormat = 0; // 1 binary, 2 XML, 3 both, 4 none
    int oosXmlChunkRows = -1;
    bool traceRowHash = false;
    bool traceCoos = false;
    uint32_t serverTraceFlags = 0;
    std::string sourcePartitionName;
    std::string sourcePredicate;
    std::string sourceAsciiStartKey;
    std::string sourceAsciiEndKey;
    std::string sourceHexStartKey;
    std::string sourceHexEndKey;
    std::string targetPartitionName;
    std::string targetPredicate;
    std::string targetAsciiStartKey;
    std::string targetAsciiEndKey;
    std::string targetHexStartKey;
    std::string targetHexEndKey;
    int pollInterval = -1; // milliseconds; negative: do not wait
    bool sourceIsEnscribe = false;
    bool targetIsEnscribe = false;
    int groupId = 0;
    uint32_t comparePairId = 0;
    uint64_t runJobHandle = 0;
    int runId[3] = {0, 0, 0}; // job run id, group number, compare-pair number
    int deltaMode = 0; // negative: delta processing off
    uint32_t deltaRunId = 0;

    bool setJob(const char* name);
    bool setGroup(const char* name);
    bool setComparePair(const char* name);
    bool setProfile(const char* name);
    bool setOosXmlOnly();
    bool setReviewOos();
    bool setThreadCount(const char* text);
    bool setCoosDelay(const char* text);
    bool setNoDeltaBase();
    bool setDeltaRunId(const char* text);
    bool setCoosMode(bool on);
    // The letter behind "-rO": 'b', 'x', '2' or '0'.
    bool setOosFormat(char letter);
    bool setOosXmlChunkRows(const char* text);
    bool setTraceRowHash();
    bool setTraceCoos();
    bool setServerTrace(const char* text);
    bool setPartition(PartitionOption option, const char* text);
    bool setPredicateBoth(const char* text);
    // "-w" (no text: 60) or "-wp <text>".
    bool setPollInterval(const char* text = nullptr);

    std::string& partitionField(PartitionOption option);
};
