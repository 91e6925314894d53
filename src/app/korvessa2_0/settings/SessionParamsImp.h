/*
 * Holds the session settings as public fields that SessionParams reaches through its shared body.
 * Its two setters overwrite the fields, first from profile text and then from run overrides, and
 * the handle's getters only read them.
 */
#pragma once
#include <cstdint>
#include <string>

#include "app/korvessa2_0/settings/SessionParams.h"
#include "platform/kit/RWBodyBase.h"

// Body of SessionParams: every field with its default.
class SessionParamsImp : public RWBodyBase {
public:
    void setFromProfile(const QVProfile& profile);
    void setFromRunOptions(const RunOptions& options);

    bool checkInFlightRows = false;
    bool checkInSyncRows = false;
    int32_t maxColCompareBytes = 0;
    bool outputInFlightRows = false;
    bool outputInSyncRows = false;
    bool reportInSyncRows = false;
    bool reportInFlightRows = false;
    // On by default, while the other report and output flags start off.
    bool timerStats = true;
    bool skipCoosStep = false;
    bool persistMoosQueue = false;
    int32_t agentMessageTimeoutSecs = 60;
    bool caseSensitive = false;
    bool oosXml = false;
    int32_t oosXmlChunkSize = 5000;
    int32_t maxParallelCompares = 4;
    bool initInfoEvents = false;
    bool initWarningEvents = false;
    int32_t initErrAlarmThreshold = 0;
    bool initOutputRecordDetails = false;
    int32_t initMaxRecsOOS = 0;
    int32_t initReportIntervalRecords = 0;
    int32_t initReportIntervalSeconds = 0;
    int32_t initReportIntervalMinutes = 0;
    int32_t initLimitInputRows = 0;
    int32_t ageOosFiles = 3;
    // Defaults to true, so isConcurrentWithInitCompare reports true until a profile value other
    // than exact "true" arrives.
    bool coosConcurrent = true;
    int32_t coosConfirmDelayMinutes = 0;
    int32_t coosConfirmDelaySeconds = 0;
    // Since oosXml starts false, the default out-of-sync output is binary only.
    bool oosBinary = true;
    bool coosInfoEvents = false;
    bool coosWarningEvents = false;
    int32_t coosErrAlarmThreshold = 0;
    bool coosOutputRecordDetails = false;
    int32_t coosMaxRecsOOS = 0;
    int32_t coosReportIntervalRecords = 0;
    int32_t coosReportIntervalSeconds = 0;
    int32_t coosReportIntervalMinutes = 0;
    int32_t coosLimitInputRows = 0;
    bool unsortedInput = false;
    int32_t sortMemory = 1;
    int32_t sortThreads = 1;
    std::string sourceTempDirectory;
    std::string targetTempDirectory;
    // Each NskSettings starts with cpu -1, priority 0, no process name and agent port 0.
    SessionParams::NskSettings initSource;
    SessionParams::NskSettings initTarget;
    SessionParams::NskSettings coosSource;
    SessionParams::NskSettings coosTarget;
    int32_t memoryRetryLimit = 0;
    // Read as seconds by getMemoryRetryInterval, so the default of 600 is ten minutes.
    int32_t memoryRetryInterval = 600;
};
