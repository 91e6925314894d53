/*
 * Turns a run's profile and run-option text into typed session settings and hands them out through
 * read-only getters. SessionParams is a handle whose body is a SessionParamsImp. Its two setters
 * forward to the body, which parses each setting's string with the helpers in the unnamed
 * namespace: integers via strtol clamped to 32 bits, seconds split into minutes and seconds, event
 * words turned into two flags, and writes that happen only for non-zero priorities and ports.
 * setFromProfile runs before setFromRunOptions so that the overrides replace profile values. The
 * getters, all stamped out by one macro, read body fields and nothing else.
 */
#include "app/korvessa2_0/settings/SessionParams.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/settings/RunOptions.h"
#include "app/korvessa2_0/settings/SessionParamsImp.h"

namespace {

// Leading white space, an optional sign, then digits up to the first other
// character; no digits give 0, and a number beyond 32 bits its nearest end.
int32_t toInt(const std::string& text)
{
    // errno and the end pointer are never examined, so a failed parse is indistinguishable from a
    // real "0"; "12abc" yields 12.
    long value = std::strtol(text.c_str(), nullptr, 10);
    // Needed where long is wider than 32 bits: strtol clamps only to the range of long, so with a
    // 64-bit long "5000000000" parses whole and becomes 2147483647 here.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

// A number of seconds as whole minutes and the remaining seconds, both
// truncated toward zero.
void splitSeconds(const std::string& text, int32_t& minutes, int32_t& seconds)
{
    // Example: "150" gives 2 minutes and 30 seconds; "-90" gives -1 and -30; "abc" gives 0 and 0.
    const int32_t total = toInt(text);
    minutes = total / 60;
    seconds = total % 60;
}

// "none", "info", "warning", "both" to the (info, warning) pair; any other
// text leaves both.
void setEvents(const std::string& text, bool& info, bool& warning)
{
    // Matching is exact and case-sensitive, so "Info" or "BOTH" count as other text and keep the
    // previous flags.
    if (text == "none")
        info = false, warning = false;
    else if (text == "info")
        info = true, warning = false;
    else if (text == "warning")
        info = false, warning = true;
    else if (text == "both")
        info = true, warning = true;
}

// Writes the field only when the text parses to a non-zero value. "0", empty or non-numeric text
// keep the current value, so this path can never store 0.
void setNonZero(const std::string& text, int32_t& field)
{
    if (int32_t value = toInt(text))
        field = value;
}

} // namespace

// Walks the profile's (attribute, setting) pairs and converts each value's text into the field for
// that attribute. No two cases write the same field, so the result does not depend on the order in
// which the pairs arrive.
void SessionParamsImp::setFromProfile(const QVProfile& profile)
{
    using P = QVProfile;
    // The value map is ordered by attribute, which follows the service ids.
    for (const auto& setting : profile) {
        const std::string text = setting.second.getValue();
        // The comparison is exact, so "True", "TRUE" or "1" set every boolean setting below to
        // false rather than leaving it alone.
        const bool isTrue = text == "true";
        switch (setting.first) {
        case P::CheckInFlightRows:
            checkInFlightRows = isTrue;
            break;
        case P::CheckInSyncRows:
            checkInSyncRows = isTrue;
            break;
        case P::OutputInFlightRows:
            outputInFlightRows = false;
            break;
        case P::OutputInSyncRows:
            outputInSyncRows = false;
            break;
        case P::ReportInSyncRows:
            reportInSyncRows = isTrue;
            break;
        case P::ReportInFlightRows:
            reportInFlightRows = isTrue;
            break;
        case P::TimerStats:
            timerStats = isTrue;
            break;
        case P::DoCOOSStep:
            // Only the exact text "false" skips the confirm step. Any other text, including
            // "FALSE", assigns false and so turns the step on.
            skipCoosStep = text == "false";
            break;
        case P::PersistMOOSQueue:
            persistMoosQueue = isTrue;
            break;
        case P::ProfileGeneralOOSFormat:
            // Text other than these four words, including a different case, leaves both flags as
            // they were, keeping the defaults of binary on and XML off.
            if (text == "binary")
                oosXml = false, oosBinary = true;
            else if (text == "xml")
                oosXml = true, oosBinary = false;
            else if (text == "both")
                oosXml = true, oosBinary = true;
            else if (text == "none")
                oosXml = false, oosBinary = false;
            break;
        case P::ProfileGeneralOOSXMLChunkSize:
            // Non-numeric text stores 0 here rather than keeping the default of 5000; the
            // parallel-compare count below behaves the same way against its default of 4.
            oosXmlChunkSize = toInt(text);
            break;
        case P::ProfileGeneralMaxParallelCompares:
            maxParallelCompares = toInt(text);
            break;
        case P::InitCompRptDtls:
            // One profile word sets both initial-compare flags at once; for example, "warning"
            // gives info off and warning on.
            setEvents(text, initInfoEvents, initWarningEvents);
            break;
        case P::InitCompRptDtlsErrAlarmThreshold:
            initErrAlarmThreshold = toInt(text);
            break;
        case P::InitCompRptDtlsOutRecordDtls:
            initOutputRecordDetails = isTrue;
            break;
        case P::InitCompRptMaxRecsOOS:
            initMaxRecsOOS = toInt(text);
            break;
        case P::InitCompRptRptIntervalRecs:
            initReportIntervalRecords = toInt(text);
            break;
        case P::InitCompRptRptIntervalSecs:
            // The profile holds one number of seconds, but the body keeps minutes plus seconds:
            // "90" becomes 1 and 30.
            splitSeconds(text, initReportIntervalMinutes, initReportIntervalSeconds);
            break;
        case P::InitCompRptLimitInputRows:
            initLimitInputRows = toInt(text);
            break;
        case P::COOSAgeOOSFiles:
            ageOosFiles = toInt(text);
            break;
        case P::COOSConcurrent:
            coosConcurrent = isTrue;
            break;
        case P::COOSConfirmDelaySecs:
            splitSeconds(text, coosConfirmDelayMinutes, coosConfirmDelaySeconds);
            break;
        case P::COOSRptDtls:
            setEvents(text, coosInfoEvents, coosWarningEvents);
            break;
        case P::COOSRptDtlsErrAlarmThreshold:
            coosErrAlarmThreshold = toInt(text);
            break;
        case P::COOSRptDtlsOutRecordDtls:
            coosOutputRecordDetails = isTrue;
            break;
        case P::COOSRptMaxRecsOOS:
            coosMaxRecsOOS = toInt(text);
            break;
        case P::COOSRptRptIntervalRecs:
            coosReportIntervalRecords = toInt(text);
            break;
        case P::COOSRptRptIntervalSecs:
            splitSeconds(text, coosReportIntervalMinutes, coosReportIntervalSeconds);
            break;
        case P::COOSRptLimitInputRows:
            coosLimitInputRows = toInt(text);
            break;
        case P::SortUsing:
            // Only the exact text "server" sets the flag; "database" or any other text clears it.
            unsortedInput = text == "server";
            break;
        case P::SortMem:
            sortMemory = toInt(text);
            break;
        case P::SortNumThreads:
            sortThreads = toInt(text);
            break;
        case P::SourceTempDirectory:
            sourceTempDirectory = text;
            break;
        case P::TargetTempDirectory:
            targetTempDirectory = text;
            break;
        case P::NSKInitialCompareSrcCPU:
            // Empty or non-numeric text writes 0 over the CPU default of -1; the other CPU cases
            // behave the same way.
            initSource.cpu = toInt(text);
            break;
        case P::NSKInitialCompareTargCPU:
            initTarget.cpu = toInt(text);
            break;
        case P::NSKInitialCompareSrcPriority:
            // Priorities and ports go through setNonZero, so a profile value of 0 leaves the
            // default in place, which for agentPort means the dynamic list described in
            // NskSettings.
            setNonZero(text, initSource.priority);
            break;
        case P::NSKInitialCompareTargPriority:
            setNonZero(text, initTarget.priority);
            break;
        case P::KorvAgtInitialCompareSrcAgentPort:
            setNonZero(text, initSource.agentPort);
            break;
        case P::KorvAgtInitialCompareTargAgentPort:
            setNonZero(text, initTarget.agentPort);
            break;
        case P::NSKInitialCompareSrcProcessName:
            initSource.processName = text;
            break;
        case P::NSKInitialCompareTargProcessName:
            initTarget.processName = text;
            break;
        case P::NSKCOOSSrcCPU:
            coosSource.cpu = toInt(text);
            break;
        case P::NSKCOOSTargCPU:
            coosTarget.cpu = toInt(text);
            break;
        case P::NSKCOOSSrcPriority:
            setNonZero(text, coosSource.priority);
            break;
        case P::NSKCOOSTargPriority:
            setNonZero(text, coosTarget.priority);
            break;
        case P::KorvAgtCOOSSrcAgentPort:
            setNonZero(text, coosSource.agentPort);
            break;
        case P::KorvAgtCOOSTargAgentPort:
            setNonZero(text, coosTarget.agentPort);
            break;
        case P::NSKCOOSSrcProcessName:
            coosSource.processName = text;
            break;
        case P::NSKCOOSTargProcessName:
            coosTarget.processName = text;
            break;
        case P::MemoryRetryLimit:
            memoryRetryLimit = toInt(text);
            break;
        case P::MemoryRetryInterval:
            memoryRetryInterval = toInt(text);
            break;
        // Attributes without a case here are skipped, and their fields keep their prior values.
        default:
            break; // queue sizes, XML output, column bytes: no field
        }
    }
}

// Applies the run's overrides on top of whatever the fields already hold, normally the profile's
// values. Each option whose text is empty is skipped, so an unset option keeps the earlier value.
void SessionParamsImp::setFromRunOptions(const RunOptions& options)
{
    std::string text = options.getOverride(RunOptions::DoCOOSStep);
    // Same rule as the profile: exact "false" skips the step, and any other set text, such as
    // "FALSE", turns it back on even if the profile skipped it.
    if (!text.empty())
        skipCoosStep = text == "false";
    // Example: an override of "75" sets the confirm delay to 1 minute 15 seconds, replacing both
    // parts taken from the profile.
    text = options.getOverride(RunOptions::COOSConfirmDelaySecs);
    if (!text.empty())
        splitSeconds(text, coosConfirmDelayMinutes, coosConfirmDelaySeconds);
    text = options.getOverride(RunOptions::OOSFormat);
    if (!text.empty()) {
        // Unlike the profile, an unknown text (such as "NONE") turns both off.
        oosXml = text == "xml" || text == "both";
        // Example: "both" sets both flags, "xml" sets only oosXml, and "binary" sets only
        // oosBinary.
        oosBinary = text == "binary" || text == "both";
    }
    text = options.getOverride(RunOptions::OOSXMLChunkSize);
    // A chunk-size override that is set but has no digits becomes 0, because toInt gives 0 for
    // such text.
    if (!text.empty())
        oosXmlChunkSize = toInt(text);
    text = options.getOverride(RunOptions::MaxParallelCompares);
    if (!text.empty())
        maxParallelCompares = toInt(text);
}

// The handle takes a freshly built body, so a new object starts from the member defaults in
// SessionParamsImp.
SessionParams::SessionParams() : RWHandleBase(new SessionParamsImp())
{ }
// Shares the other object's body instead of copying its fields, so a setter called through either
// copy is seen by both.
SessionParams::SessionParams(const SessionParams& other) : RWHandleBase(other)
{ }
SessionParams& SessionParams::operator=(const SessionParams& other)
{
    // After assignment this object reads and writes other's body; the fields it reached before are
    // no longer visible through it.
    RWHandleBase::operator=(other);
    return *this;
}
SessionParams::~SessionParams() = default;

SessionParamsImp& SessionParams::imp() const
{
    // The downcast holds because the constructors here give every handle a SessionParamsImp body,
    // either new or shared from another SessionParams.
    return static_cast<SessionParamsImp&>(body());
}

void SessionParams::setFromProfile(const QVProfile& profile)
{
    // Forwards to the shared body, so the change reaches every copy of this object, whether made
    // before or after the call.
    imp().setFromProfile(profile);
}
void SessionParams::setFromRunOptions(const RunOptions& options)
{
    imp().setFromRunOptions(options);
}

// Expands to one const getter that returns the named body field by value; std::string fields
// therefore come back as copies.
#define KORV_GETTER(type, name, field)                                                                                 \
    type SessionParams::name() const                                                                                   \
    {                                                                                                                  \
        return imp().field;                                                                                            \
    }
// Three of these fields, maxColCompareBytes, agentMessageTimeoutSecs and caseSensitive, are
// written by neither setter in this file, so they report their defaults of 0, 60 and false. The
// ...SummaryErrEvent getters read the warning flags, which are set by "warning" or "both".
KORV_GETTER(bool, isCheckInFlightRows, checkInFlightRows)
KORV_GETTER(bool, isCheckInSyncRows, checkInSyncRows)
KORV_GETTER(int32_t, getMaxColCompareBytes, maxColCompareBytes)
KORV_GETTER(bool, isOutputInFlightRows, outputInFlightRows)
KORV_GETTER(bool, isOutputInSyncRows, outputInSyncRows)
KORV_GETTER(bool, isReportInSyncRows, reportInSyncRows)
KORV_GETTER(bool, isReportInFlightRows, reportInFlightRows)
KORV_GETTER(bool, isTimerStats, timerStats)
KORV_GETTER(bool, isSkipCoosStep, skipCoosStep)
KORV_GETTER(bool, isPersistMoosQueue, persistMoosQueue)
KORV_GETTER(int32_t, getAgentTimeoutSecs, agentMessageTimeoutSecs)
KORV_GETTER(bool, isCaseSensitive, caseSensitive)
KORV_GETTER(bool, isOosXml, oosXml)
KORV_GETTER(bool, isOosBinary, oosBinary)
KORV_GETTER(int32_t, getOosXmlChunkSize, oosXmlChunkSize)
KORV_GETTER(int32_t, getMaxParallelCompares, maxParallelCompares)
KORV_GETTER(bool, isInitSummaryInfoEvent, initInfoEvents)
KORV_GETTER(bool, isInitSummaryErrEvent, initWarningEvents)
KORV_GETTER(int32_t, getInitErrAlarmThreshold, initErrAlarmThreshold)
KORV_GETTER(bool, isInitOutputRecordDetails, initOutputRecordDetails)
KORV_GETTER(int32_t, getInitMaxRecsOutOfSync, initMaxRecsOOS)
KORV_GETTER(int32_t, getInitReportIntervalRecords, initReportIntervalRecords)
KORV_GETTER(int32_t, getInitReportIntervalMinutes, initReportIntervalMinutes)
KORV_GETTER(int32_t, getInitReportIntervalSeconds, initReportIntervalSeconds)
KORV_GETTER(int32_t, getInitLimitInputRows, initLimitInputRows)
KORV_GETTER(bool, isCoosSummaryInfoEvent, coosInfoEvents)
KORV_GETTER(bool, isCoosSummaryErrEvent, coosWarningEvents)
KORV_GETTER(int32_t, getCoosErrAlarmThreshold, coosErrAlarmThreshold)
KORV_GETTER(bool, isCoosOutputRecordDetails, coosOutputRecordDetails)
KORV_GETTER(int32_t, getCoosMaxRecsOutOfSync, coosMaxRecsOOS)
KORV_GETTER(int32_t, getCoosReportIntervalRecords, coosReportIntervalRecords)
KORV_GETTER(int32_t, getCoosReportIntervalMinutes, coosReportIntervalMinutes)
KORV_GETTER(int32_t, getCoosReportIntervalSeconds, coosReportIntervalSeconds)
KORV_GETTER(int32_t, getCoosLimitInputRows, coosLimitInputRows)
KORV_GETTER(bool, isConcurrentWithInitCompare, coosConcurrent)
KORV_GETTER(int32_t, getConfirmDelayMinutes, coosConfirmDelayMinutes)
KORV_GETTER(int32_t, getConfirmDelaySeconds, coosConfirmDelaySeconds)
KORV_GETTER(int32_t, getAgeOosFiles, ageOosFiles)
KORV_GETTER(bool, isUnsortedInput, unsortedInput)
KORV_GETTER(int32_t, getSortMemory, sortMemory)
KORV_GETTER(int32_t, getSortThreads, sortThreads)
KORV_GETTER(std::string, getSourceTempDirectory, sourceTempDirectory)
KORV_GETTER(std::string, getTargetTempDirectory, targetTempDirectory)
KORV_GETTER(int32_t, getMemoryRetryLimit, memoryRetryLimit)
KORV_GETTER(int32_t, getMemoryRetryInterval, memoryRetryInterval)
#undef KORV_GETTER

SessionParams::NskSettings SessionParams::getInitialCompareNskSettings(bool isSource) const
{
    // Returns a copy of one side's initial-compare settings: true picks the source and false picks
    // the target. getCoosNskSettings chooses the same way between its two sides.
    return isSource ? imp().initSource : imp().initTarget;
}

SessionParams::NskSettings SessionParams::getCoosNskSettings(bool isSource) const
{
    return isSource ? imp().coosSource : imp().coosTarget;
}
