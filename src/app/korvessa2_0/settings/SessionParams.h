#pragma once
// The settings under which the compare pairs of one run are compared: how
// the initial compare and the confirm step report, the confirm delay, the
// out-of-sync outputs, sorting, parallelism, and the agent and NonStop
// process settings of both sides.
//
// A new object holds the defaults; run execution then applies a profile and
// after it the run options (the overrides win), and from then on the
// comparison only reads. Copies share one body.
//
//   SessionParams params;
//   params.setFromProfile(profile);
//   params.setFromRunOptions(options);
#include <cstdint>
#include <string>

#include "platform/kit/RWHandleBase.h"

class QVProfile;
class RunOptions;
class SessionParamsImp;

class SessionParams : public RWHandleBase {
public:
    // The NonStop process and the agent port of one step and side.
    struct NskSettings {
        int32_t cpu = -1;
        int32_t priority = 0;
        std::string processName;
        int32_t agentPort = 0; // 0: a port of the manager's dynamic list
    };

    SessionParams();
    SessionParams(const SessionParams& other);
    SessionParams& operator=(const SessionParams& other);
    ~SessionParams() override;

    // Applies the profile's settings in ascending attribute order; settings
    // the profile does not hold leave their fields.
    void setFromProfile(const QVProfile& profile);
    // Applies the non-empty overrides 1001, 402, 1301, 1302 and 1303.
    void setFromRunOptions(const RunOptions& options);

    bool isCheckInFlightRows() const;
    bool isCheckInSyncRows() const;
    int32_t getMaxColCompareBytes() const;
    bool isOutputInFlightRows() const;
    bool isOutputInSyncRows() const;
    bool isReportInSyncRows() const;
    bool isReportInFlightRows() const;
    bool isTimerStats() const;
    bool isSkipCoosStep() const;
    bool isPersistMoosQueue() const;
    int32_t getAgentTimeoutSecs() const;
    bool isCaseSensitive() const;

    bool isOosXml() const;
    bool isOosBinary() const;
    int32_t getOosXmlChunkSize() const;
    int32_t getMaxParallelCompares() const;

    bool isInitSummaryInfoEvent() const;
    bool isInitSummaryErrEvent() const;
    int32_t getInitErrAlarmThreshold() const;
    bool isInitOutputRecordDetails() const;
    int32_t getInitMaxRecsOutOfSync() const;
    int32_t getInitReportIntervalRecords() const;
    int32_t getInitReportIntervalMinutes() const;
    int32_t getInitReportIntervalSeconds() const;
    int32_t getInitLimitInputRows() const;

    bool isCoosSummaryInfoEvent() const;
    bool isCoosSummaryErrEvent() const;
    int32_t getCoosErrAlarmThreshold() const;
    bool isCoosOutputRecordDetails() const;
    int32_t getCoosMaxRecsOutOfSync() const;
    int32_t getCoosReportIntervalRecords() const;
    int32_t getCoosReportIntervalMinutes() const;
    int32_t getCoosReportIntervalSeconds() const;
    int32_t getCoosLimitInputRows() const;

    bool isConcurrentWithInitCompare() const;
    int32_t getConfirmDelayMinutes() const;
    int32_t getConfirmDelaySeconds() const;
    int32_t getAgeOosFiles() const;

    // True when the server sorts the rows, so the agents may send them unsorted.
    bool isUnsortedInput() const;
    int32_t getSortMemory() const; // megabytes
    int32_t getSortThreads() const;
    std::string getSourceTempDirectory() const;
    std::string getTargetTempDirectory() const;
    int32_t getMemoryRetryLimit() const;
    int32_t getMemoryRetryInterval() const; // seconds

    NskSettings getInitialCompareNskSettings(bool isSource) const;
    NskSettings getCoosNskSettings(bool isSource) const;

private:
    SessionParamsImp& imp() const;
};
