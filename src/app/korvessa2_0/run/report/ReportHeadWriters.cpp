// The heads of the reports: banner, run parameters, profile dump and run
// overrides.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/korvessa2_0/compare/PairReportBlock.h"
#include "app/korvessa2_0/core/host/HostInfo.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"
#include "app/korvessa2_0/settings/RunOptions.h"
#include "app/korvessa2_0/run/report/Report.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWThreadId.h"

namespace {

// Closing line of each section heading and both borders of the banner; it carries its own newline.
const char kStars[] = "***********************************************************************\n";
// Appended after a value that a run option replaced or set.
const char kOverrideMark[] = " (run time override)";

using A = QVProfile;

// One row of the profile dump: its section, its label (lines split by '/';
// a label alone prints as a sub-heading), the setting shown and whether a run
// override may replace it. The delta rows are printed by the writer.
struct ProfileRow {
    // Section heading, printed only when it differs from the previous row's.
    const char* section;
    const char* label;
    // NoAttribute makes the row a sub-heading with no value.
    QVProfile::QVProfileAttribute attribute;
    // Only rows marked true consult the run's override for their setting.
    bool overridable;
};

// Printed in this order. A section name that comes back after a different one would print a second
// heading, so the rows of one section sit together.
const ProfileRow kProfileRows[] = {
    {"General", "Out-Of-Sync Output Format", A::ProfileGeneralOOSFormat, true},
    {"General", "Maximum Size of Each/Out-Of-Sync XML Chunk (Rows)", A::ProfileGeneralOOSXMLChunkSize, true},
    {"General", "Output in-sync rows to OOS/file", A::OutputInSyncRows, false},
    {"General", "Output in-sync after in-flight/rows to OOS file", A::OutputInFlightRows, false},
    {"General", "Report in-sync rows to report/file", A::ReportInSyncRows, false},
    {"General", "Report in-sync after in-flight/rows to report file", A::ReportInFlightRows, false},
    {"General", "Sorting Method", A::NoAttribute, false},
    {"General", "Sort Data Using", A::SortUsing, false},
    {"General", "Maximum Memory Usage (MB)", A::SortMem, false},
    {"General", "Number Of Concurrent Threads", A::SortNumThreads, false},
    {"General", "Temporary Storage Directory/for Source Data", A::SourceTempDirectory, false},
    {"General", "Temporary Storage Directory/for Target Data", A::TargetTempDirectory, false},
    {"General", "NSort Memory Retry Limit", A::MemoryRetryLimit, false},
    {"General", "NSort Memory Retry Wait Interval", A::MemoryRetryInterval, false},
    {"Initial Compare (General)", "Max Concurrent Comparison/Threads", A::ProfileGeneralMaxParallelCompares, true},
    {"Initial Compare (General)", "Terminate when Maximum Records/Out-Of-Sync", A::InitCompRptMaxRecsOOS, false},
    {"Initial Compare (General)", "Output Out-Of-Sync Record/Details to Report File", A::InitCompRptDtlsOutRecordDtls,
     false},
    {"Initial Compare (General)", "Update Report file Every/(seconds)", A::InitCompRptRptIntervalSecs, false},
    {"Initial Compare (General)", "Update Report file Every/(records)", A::InitCompRptRptIntervalRecs, false},
    {"Initial Compare (General)", "Limit Number of Input Rows", A::InitCompRptLimitInputRows, false},
    {"Initial Compare (Event Reporting)", "Generate Messages", A::InitCompRptDtls, false},
    {"Initial Compare (Event Reporting)", "Generate Warning Messages For/Out-Of-Sync Rows After/(differences)",
     A::InitCompRptDtlsErrAlarmThreshold, false},
    {"Initial Compare (Agent)", "Use Static Listening Port For/For Agent During Row Hash/On Source",
     A::KorvAgtInitialCompareSrcAgentPort, false},
    {"Initial Compare (Agent)", "Use Static Listening Port For/For Agent During Row Hash/On Target",
     A::KorvAgtInitialCompareTargAgentPort, false},
    {"Initial Compare (NonStop Process)", "Source Process Name Starting/With", A::NSKInitialCompareSrcProcessName,
     false},
    {"Initial Compare (NonStop Process)", "Source Process CPU Number", A::NSKInitialCompareSrcCPU, false},
    {"Initial Compare (NonStop Process)", "Source Process Priority", A::NSKInitialCompareSrcPriority, false},
    {"Initial Compare (NonStop Process)", "Target Process Name Starting/With", A::NSKInitialCompareTargProcessName,
     false},
    {"Initial Compare (NonStop Process)", "Target Process CPU Number", A::NSKInitialCompareTargCPU, false},
    {"Initial Compare (NonStop Process)", "Target Process Priority", A::NSKInitialCompareTargPriority, false},
    {"Confirm-Out-Of-Sync (General)", "Perform Confirm Out-Of-Sync/Step", A::DoCOOSStep, true},
    {"Confirm-Out-Of-Sync (General)", "Run Concurrently With/Initial Compare", A::COOSConcurrent, false},
    {"Confirm-Out-Of-Sync (General)", "Delay Confirm-Out-Of-Sync/By (seconds)", A::COOSConfirmDelaySecs, true},
    {"Confirm-Out-Of-Sync (General)", "Terminate when Maximum Records/Out-Of-Sync", A::COOSRptMaxRecsOOS, false},
    {"Confirm-Out-Of-Sync (General)", "Output Out-Of-Sync Record/Details to Report File", A::COOSRptDtlsOutRecordDtls,
     false},
    {"Confirm-Out-Of-Sync (General)", "Update Report file/Every (seconds)", A::COOSRptRptIntervalSecs, false},
    {"Confirm-Out-Of-Sync (General)", "Update Report file/Every (records)", A::COOSRptRptIntervalRecs, false},
    {"Confirm-Out-Of-Sync (Event Reporting)", "Generate Messages", A::COOSRptDtls, false},
    {"Confirm-Out-Of-Sync (Event Reporting)", "Generate Warning Messages For/For Out-Of-Sync Rows/After (differences)",
     A::COOSRptDtlsErrAlarmThreshold, false},
    {"Confirm-Out-Of-Sync (Agent)", "Use Static Listening Port For/Agent During Row Hash/On Source",
     A::KorvAgtCOOSSrcAgentPort, false},
    {"Confirm-Out-Of-Sync (Agent)", "Use Static Listening Port For/Agent During Row Hash/On Target",
     A::KorvAgtCOOSTargAgentPort, false},
    {"Confirm-Out-Of-Sync (NonStop Process)", "Source Process Name Starting/With", A::NSKCOOSSrcProcessName, false},
    {"Confirm-Out-Of-Sync (NonStop Process)", "Source Process CPU Number", A::NSKCOOSSrcCPU, false},
    {"Confirm-Out-Of-Sync (NonStop Process)", "Source Process Priority", A::NSKCOOSSrcPriority, false},
    {"Confirm-Out-Of-Sync (NonStop Process)", "Target Process Name Starting/With", A::NSKCOOSTargProcessName, false},
    {"Confirm-Out-Of-Sync (NonStop Process)", "Target Process CPU Number", A::NSKCOOSTargCPU, false},
    {"Confirm-Out-Of-Sync (NonStop Process)", "Target Process Priority", A::NSKCOOSTargPriority, false},
};

// The delta rows follow this row.
const QVProfile::QVProfileAttribute kDeltaRowsAfter = A::InitCompRptLimitInputRows;

// Splits at every '/', so "Update Report file Every/(seconds)" gives "Update Report file Every"
// and "(seconds)". A label without '/' gives one line and a trailing '/' gives an empty last line;
// the result always has at least one line.
std::vector<std::string> labelLines(const char* label)
{
    std::vector<std::string> lines;
    std::string text(label);
    size_t start = 0;
    for (size_t slash; (slash = text.find('/', start)) != std::string::npos; start = slash + 1)
        lines.push_back(text.substr(start, slash - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Prints the lines of a label before the last with "%30s\n"; answers the last.
std::string printLeadingLines(Report& report, const char* label)
{
    // The last line is left for the caller to print with its value, so every label line aligns
    // right at width 30.
    std::vector<std::string> lines = labelLines(label);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        report.printf("%30s\n", lines[i].c_str());
    return lines.back();
}

void centred(Report& report, const std::string& text)
{
    const int length = static_cast<int>(text.size());
    // Text of up to 70 characters is centred on a 70-wide line, so 20 characters give a pad of 25.
    // The pad widens a single space, so the line is always indented by at least one column, even
    // at pad 0.
    const int pad = length <= 70 ? (70 - length) / 2 : 0;
    report.printf("%*s%s\n", pad, " ", text.c_str());
}

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

const char* mark(bool marked)
{
    return marked ? kOverrideMark : "";
}

// One overridable setting of the run overrides: its label lines and value.
void overrideSetting(Report& report, const RunOptions& options, const char* label, int32_t code)
{
    const std::string last = printLeadingLines(report, label);
    // isDefault starts true, so the mark appears only when getValue reports the value as not the
    // default.
    bool isDefault = true;
    const std::string value = options.getValue(code, &isDefault);
    report.printf("%30s: %s%s\n", last.c_str(), value.c_str(), mark(!isDefault));
}

// One partition line of the run parameters, when the side has one in use.
void partitionLine(Report& report, const char* label, bool partitioned, int32_t partitionId,
                   const std::vector<QVWhereClause>& sql, const std::vector<QVEnscribePartition>& ranges)
{
    // Nothing is printed for a side that has no partitions or whose partition id is 0 or negative.
    if (!partitioned || partitionId <= 0)
        return;
    // Only the first entry is shown. A non-empty where clause wins over an Enscribe key range, and
    // with neither nothing is printed.
    if (!sql.empty() && !sql.front().getWhereClause().empty()) {
        report.printf("%20s: %s (%s)\n", label, sql.front().getName().c_str(), sql.front().getWhereClause().c_str());
    } else if (!ranges.empty() && !ranges.front().isEmpty()) {
        const QVEnscribePartition& range = ranges.front();
        report.printf("%20s: %s (starting key, ending key) (%s, %s) (%s)\n", label, range.getName().c_str(),
                      range.getStartKey().c_str(), range.getEndKey().c_str(),
                      range.isAscii() ? "ascii" : "hexadecimal");
    }
}

} // namespace

void Report::writeBanner()
{
    // The block keeps the whole banner together; HostInfo supplies the identity texts, each
    // centred on its own line.
    PairReportBlock block(*this);
    HostInfo* host = HostInfo::instance();
    printf("\n%s", kStars);
    centred(*this, host->getProductName());
    centred(*this, host->getVersion());
    centred(*this, host->getBuild());
    centred(*this, host->getNotice());
    const RWDateTime now = RWDateTime::now();
    // The start time is formatted into a buffer first, so that centred can measure it together
    // with its prefix.
    char started[64];
    snprintf(started, 41, "%04d-%02d-%02d %02d:%02d:%02d", now.year(), now.month(), now.dayOfMonth(), now.hour(),
             now.minute(), now.second());
    centred(*this, std::string("Starting at ") + started);
    printf("\n%s\n", kStars);
    printf("%s\n", host->getOsVersion().c_str());
    // The thread id printed is the hash of the current rwThreadId, cast to unsigned long to match
    // %lu.
    printf("Process id: %d, Thread id : %lu\n", static_cast<int>(getpid()),
           static_cast<unsigned long>(rwThreadId().hash()));
}

void Report::writeRunParameters(const WorkItem& workItem)
{
    PairReportBlock block(*this);
    // The pair supplies the table names and partitions; the work item supplies the two connections
    // and the run id.
    const QVComparePair& pair = workItem.getComparePair();
    const QVConnection& source = workItem.getSrcConnection();
    const QVConnection& target = workItem.getTargConnection();
    printf("Run ID: (%s)\n\n", workItem.getRunId().asString().c_str());
    printf("Compare Parameters:\n\n");
    printf("%20s: %s\n", "Source connection", source.getName().c_str());
    printf("%20s: %s  (%s)\n", "Source host", source.getMgrName().c_str(), source.getType().c_str());
    printf("%20s: %s\n", "Target connection", target.getName().c_str());
    printf("%20s: %s  (%s)\n", "Target host", target.getMgrName().c_str(), target.getType().c_str());
    printf("%20s: %s\n", "Source table", pair.getSrcQualifiedTableName().c_str());
    printf("%20s: %s\n", "Target table", pair.getTargQualifiedTableName().c_str());
    printf("\n");
    // The partition lines come after the table lines, and either or both may be absent.
    partitionLine(*this, "Source partition", pair.hasSrcPartitions(), pair.getSrcPartitionId(),
                  pair.getSrcWhereClauses(), pair.getSrcEnscribePartitions());
    partitionLine(*this, "Target partition", pair.hasTargPartitions(), pair.getTargPartitionId(),
                  pair.getTargWhereClauses(), pair.getTargEnscribePartitions());
    printf("\n\n");
}

void Report::writeProfile(const QVProfile& profile, const RunOptions& options, bool deltaEnabled,
                          const RWDateTime& deltaBaseTime)
{
    PairReportBlock block(*this);
    printf("\n\n%s: %s\n\n", "Profile", profile.getName().c_str());
    std::string section;
    // section starts empty, so the first heading prints without the leading blank line that later
    // headings get.
    for (const ProfileRow& row : kProfileRows) {
        if (section != row.section) {
            printf(section.empty() ? "%s:\n" : "\n%s:\n", row.section);
            printf("%s", kStars);
            section = row.section;
        }
        // A sub-heading row is right-aligned at width 24, six columns short of the setting labels,
        // and takes no value.
        if (row.attribute == A::NoAttribute) {
            printf("%24s:\n", row.label);
            continue;
        }
        const std::string last = printLeadingLines(*this, row.label);
        // The profile's own value is the one shown by default. For an overridable row, a non-empty
        // override that differs replaces it and adds the mark, while an override equal to the
        // profile's value leaves the line unmarked.
        std::string value = profile.getValue(row.attribute).getValue();
        const char* marker = "";
        if (row.overridable) {
            const std::string override = options.getOverride(QVProfile::fromAttribute(row.attribute));
            if (!override.empty() && override != value) {
                value = override;
                marker = kOverrideMark;
            }
        }
        printf("%30s: %s%s\n", last.c_str(), value.c_str(), marker);

        // The delta lines sit right after the Limit Number of Input Rows row, inside the Initial
        // Compare (General) section. The base-time line appears only when delta processing is
        // enabled, and it reads disabled when the time is not valid.
        if (row.attribute == kDeltaRowsAfter) {
            printf("%30s: %s\n", "Delta processsing enabled", boolText(deltaEnabled));
            if (deltaEnabled) {
                if (deltaBaseTime.isValid())
                    printf("%30s: %04d-%02d-%02d %02d:%02d:%02d\n", "Delta processsing base time", deltaBaseTime.year(),
                           deltaBaseTime.month(), deltaBaseTime.dayOfMonth(), deltaBaseTime.hour(),
                           deltaBaseTime.minute(), deltaBaseTime.second());
                else
                    printf("%30s: %s\n", "Delta processsing base time", "disabled");
            }
        }
    }
    printf("\n\n");
}

void Report::writeRunOverrides(const RunOptions& options)
{
    PairReportBlock block(*this);
    // Unlike writeProfile, every setting here is printed whether or not it was overridden, and
    // each is marked only where the run set it.
    printf("\nRun Overrides:\n\n");
    printf("%s", kStars);
    printf("\n%s:\n", "General (No comparisons performed)");
    printf("%s", kStars);
    printf("%30s\n", "Review Previous Out-Of-Sync");
    // The review and generate switches are marked exactly when they are true.
    printf("%30s: %s%s\n", "Results", boolText(options.isReviewOOS()), mark(options.isReviewOOS()));
    printf("%30s\n", "Generate Out-Of-Sync XML from");
    printf("%30s: %s%s\n", "Previous Run", boolText(options.isGenerateOOSXML()), mark(options.isGenerateOOSXML()));
    printf("\n%s:\n", "Profile Setting Overrides");
    printf("%s", kStars);
    // These labels repeat those of the matching kProfileRows entries and split at '/' the same
    // way.
    overrideSetting(*this, options, "Max Concurrent Comparison/Threads", RunOptions::MaxParallelCompares);
    overrideSetting(*this, options, "Delay Confirm-Out-Of-Sync/By (seconds)", RunOptions::COOSConfirmDelaySecs);
    overrideSetting(*this, options, "Perform Confirm Out-Of-Sync/Step", RunOptions::DoCOOSStep);
    overrideSetting(*this, options, "Out-Of-Sync Output Format", RunOptions::OOSFormat);
    overrideSetting(*this, options, "Maximum Size of Each/Out-Of-Sync XML Chunk (Rows)", RunOptions::OOSXMLChunkSize);
    printf("%24s:\n", "Tracing");
    printf("%30s: %s%s\n", "Trace Agent Rowhash", boolText(options.isTraceAgentRHS()), mark(options.isTraceAgentRHS()));
    printf("%30s: %s%s\n", "Trace Agent COOS", boolText(options.isTraceAgentCOOS()), mark(options.isTraceAgentCOOS()));
    // The server trace prints as eight hex digits, 255 giving 0x000000ff, and is marked when
    // nonzero.
    const int32_t trace = options.getServerTrace();
    printf("%30s: 0x%08x%s\n", "Trace Server", static_cast<unsigned>(trace), mark(trace != 0));
    printf("\n\n");
}
