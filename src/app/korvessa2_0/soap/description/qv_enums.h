// The seventeen small enumerations of the service. The flag enumerations
// (RunningStatsType, RunFlags, CPGetFlags) carry one flag per element; a value
// without a name travels as its decimal number.

enum qv__MetaLookupTypes {
    // Lookup kinds 1 to 5 are the named kinds; MIN (0) and MAX (6) bound them from outside, so a
    // kind is valid exactly when MIN < value < MAX.
    qvMetaLookupTypeMIN = 0,
    qvMetaLookupTypeCatalogs = 1,
    qvMetaLookupTypeSchemas = 2,
    qvMetaLookupTypeTables = 3,
    qvMetaLookupTypeColumns = 4,
    qvMetaLookupTypeIndexes = 5,
    qvMetaLookupTypeMAX = 6
};

enum qv__ComparisonFormatType {
    qvComparisonFormatUnknown = 0,
    qvComparisonFormatString = 1,
    qvComparisonFormatStringEn = 2,
    qvComparisonFormatBinary = 3,
    qvComparisonFormatTimeStamp = 4,
    qvComparisonFormatTimeStampTZ = 5,
    qvComparisonFormatDate = 6,
    qvComparisonFormatTime = 7,
    qvComparisonFormatDateTime = 8,
    qvComparisonFormatSmallDateTime = 9,
    qvComparisonFormatClob = 10,
    qvComparisonFormatBlob = 11,
    qvComparisonFormatFloat = 12,
    qvComparisonFormatDecFloat = 13,
    qvComparisonFormatInterval = 14,
    qvComparisonFormatNumber = 15
};

// Bracketed the same way as the lookup kinds: only Hash = 1 and Literal = 2 lie strictly between
// MIN and MAX.
enum qv__MappingMethod {
    qvMappingMethodMIN = 0,
    qvMappingMethodHash = 1,
    qvMappingMethodLiteral = 2,
    qvMappingMethodMAX = 3
};

// Bracketed by MIN and MAX as well, so the four real statuses are 1 to 4 and no status is 0.
enum qv__CPStatus {
    qvCPStatusMIN = 0,
    qvCPStatusNeverValidated = 1,
    qvCPStatusValidated = 2,
    qvCPStatusDesignTimeValidationFailed = 3,
    qvCPStatusRunTimeValidationFailed = 4,
    qvCPStatusMAX = 5
};

// Values 0 to 3 line up in meaning with qv__CompareStatus below, but 4 does not: here it is
// Unprocessed, there it is Cancelling. Casting a value between the two misreads 4 and above.
enum qv__ComparisonStatus {
    qvComparisonStatusInSync = 0,
    qvComparisonStatusOOS = 1,
    qvComparisonStatusFailed = 2,
    qvComparisonStatusCancelled = 3,
    qvComparisonStatusUnprocessed = 4
};

enum qv__CPGetFlags {
    // Full is 2147483647, the largest 32-bit int, with all 31 low bits set. It therefore contains
    // every named flag (1 through 128, together 255) and any bit below the sign bit.
    qvCPGetFlagFull = 2147483647,
    qvCPGetFlagLite = 1,
    qvCPGetFlagPkeyInfo = 2,
    qvCPGetFlagColsInfo = 4,
    qvCPGetFlagSystemUserOmitted = 8,
    qvCPGetFlagSrcAuxInfo = 16,
    qvCPGetFlagTargAuxInfo = 32,
    qvCPGetFlagSrcPartition = 64,
    qvCPGetFlagTargPartition = 128
};

enum qv__ValidationStatusStatus {
    qvValidationStatusOK = 0,
    qvValidationStatusKeysFailed = 1,
    qvValidationStatusColsFailed = 2,
    qvValidationStatusMappingFailed = 3,
    qvValidationStatusRemoteSchema = 4
};

enum qv__DescriptionType {
    qvProfiles = 0,
    qvConnectionSettings = 1,
    qvExpandDDLSettings = 2,
    qvUserPreferences = 3,
    qvRunOptions = 4
};

// All is 15 = Failed | Cancelled | NoOOS | WithOOS. It leaves out RunPairs (16), so that bit must
// be or-ed in on its own.
enum qv__RunFlags {
    qvRunFlagAll = 15,
    qvRunFlagFailed = 1,
    qvRunFlagCancelled = 2,
    qvRunFlagNoOOS = 4,
    qvRunFlagWithOOS = 8,
    qvRunFlagRunPairs = 16
};

// Powers of two, as in a flag set. qv__FinishedStatsType numbers its job, group and compare-pair
// levels 0, 1, 2 instead, so the same level has different numbers in the two enumerations.
enum qv__RunningStatsType {
    qvRunningStatsAllJobs = 1,
    qvRunningStatsJob = 2,
    qvRunningStatsGroup = 4,
    qvRunningStatsComparePair = 8
};

// Unknown is 0, so a zero-initialised phase reads as unknown rather than as a real phase.
enum qv__ComparisonPhase {
    qvComparisonPhaseUnknown = 0,
    qvComparisonPhaseInitializing = 1,
    qvComparisonPhaseInitialCompare = 2,
    qvComparisonPhaseInitialCompareConfirmOOS = 3,
    qvComparisonPhaseConfirmOOS = 4,
    qvComparisonPhaseSorting = 5,
    qvComparisonPhaseFinished = 6
};

// Scheduled is 0, so a zero-initialised run status reads as Scheduled.
enum qv__RunStatus {
    qvRunStatusScheduled = 0,
    qvRunStatusCancelled = 1,
    qvRunStatusCancelling = 2,
    qvRunStatusRunning = 3,
    qvRunStatusFinished = 4
};

enum qv__CompareStatus {
    qvCompareStatusNoOOS = 0,
    qvCompareStatusOOS = 1,
    qvCompareStatusErrors = 2,
    qvCompareStatusCancelled = 3,
    qvCompareStatusCancelling = 4,
    qvCompareStatusNotProcessed = 5,
    qvCompareStatusRunning = 6
};

enum qv__FinishedStatsType { qvFinishedStatsJob = 0, qvFinishedStatsGroup = 1, qvFinishedStatsComparePair = 2 };

// Values 0 to 3 match qv__CompareStatus 0 to 3 in order: in sync or no OOS, with OOS, errors,
// cancelled.
enum qv__FinishedStatus {
    qvFinishedStatusCompletedInSync = 0,
    qvFinishedStatusCompletedWithOOS = 1,
    qvFinishedStatusCompletedWithErrors = 2,
    qvFinishedStatusCancelled = 3
};

// These constants carry no qv prefix. As unscoped enumerators they share the enclosing scope with
// every other identifier of the service.
enum qv__FinishedStatsView {
    FinishedStatsViewJobs = 0,
    FinishedStatsViewGroups = 1,
    FinishedStatsViewComparePairs = 2
};

enum qv__FinishedStatsSelectorType {
    FinishedStatsSelectorTypeRange = 0,
    FinishedStatsSelectorTypeCount = 1,
    FinishedStatsSelectorTypeRunId = 2
};
