#pragma once
// A plain-text report file of a job, group or compare pair. Opening creates or
// truncates the file; while it is open every print is written and flushed at
// once, so the file on disk is complete up to the last print. Prints while the
// report is not open (never opened, failed to open, closed) are dropped and
// still answer true. Copies share one file; the last copy closes it.
//
// The system creates only ReportThreaded reports, which several threads may
// print to at once. Each writer below that prints several lines prints them
// in one block (PairReportBlock), so no other thread's lines land inside.

#include <cstdarg>
#include <string>

#include "app/korvessa2_0/compare/PairReport.h"
#include "platform/kit/RWHandleBase.h"

class MetaStats;
class ReportImp;
// Confirm-step writers.
class AgentInfo;
class HashColumns;
class RowComparator;
class TableInfo;
// Head writers.
class QVProfile;
class RunOptions;
class RWDateTime;
// Summary writers of the run.
class ComparePairInfo;
class GroupInfo;
class JobInfo;
class Validation;
class WorkItem;

// The engine writes through PairReport; the run writes the rest.
class Report : public RWHandleBase, public PairReport {
public:
    explicit Report(const std::string& fileName);
    ~Report() override = default;

    // False when the file name is empty (last error unchanged) or the file
    // cannot be opened (last error = the system's text for the error).
    virtual bool open();
    // Always true; closing a closed report does nothing.
    virtual bool close();
    bool printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool vprintf(const char* format, va_list args) override __attribute__((format(printf, 2, 0)));

    // Report writers of the comparison engine.
    // An agent's row-hash performance statistics of one side, with the
    // figures derived from them; written when the side's stream ends.
    bool writeRowHashStatistics(const MetaStats& stats) override;

    std::string getLastError() const;
    // Replaces the file name; used before opening.
    void setFileName(const std::string& fileName);
    std::string getFileName() const;

    // Writers of the confirm step and of the row dumps (ReportConfirmWriters.cpp).
    // The confirm step's summary: its time, rate and the pair's counts of
    // persistent, now-in-sync and still-changing rows.
    void writeConfirmOOSSummary(const RWDateTime& start, const RWDateTime& stop, uint64_t confirmed, uint64_t errorRows,
                                const ComparePairStatsCounters& counts) override;
    // The column values of an out-of-sync row as the comparator holds them,
    // for the sides named (1 source, 2 target), each side's hash-column
    // values after its own (either may be null).
    void writeRowValues(const TableInfo& sourceTable, const TableInfo& targetTable, int sides,
                        const RowComparator& comparator, const HashColumns* sourceHash,
                        const HashColumns* targetHash) override;
    // One value line: name, marker ("K" key, "H" hash column, " "), sequence
    // number, compare type (3: big-endian IEEE float), the value's bytes.
    void writeColumnTable(const std::string& name, const char* marker, int number, int type, const unsigned char* bytes,
                          int length);
    // The agent's information items under "<prefix> Agent Information:".
    void writeAgentInfo(const std::string& prefix, const AgentInfo& info) override;

    // Head writers (ReportHeadWriters.cpp).
    // The banner: the server's identity texts centred between star lines,
    // the start time, the operating system, the process and thread ids.
    void writeBanner();
    // The run id, connections, tables and selected partitions of a pair.
    void writeRunParameters(const WorkItem& workItem);
    // The profile's settings, each marked override (1301, 1302, 1303, 1001,
    // 402) that differs from the profile printed in its place; the delta
    // processing flag, and with it on the base time (unset: "disabled").
    void writeProfile(const QVProfile& profile, const RunOptions& options, bool deltaEnabled,
                      const RWDateTime& deltaBaseTime);
    // The run's own switches and the overridden settings, marked where set.
    void writeRunOverrides(const RunOptions& options);

    // Summary writers of the run (ReportSummaries.cpp).
    // The initial compare's summary: its time, elapsed time, comparisons,
    // rate and the out-of-sync counts by kind, from the pair's statistics.
    void writeInitialCompareSummary(const ComparePairInfo& pairInfo, const WorkItem& workItem);
    // The job's (group's) counts of pairs with errors, with and without
    // out-of-sync rows, and cancelled.
    void writeJobTotals(const JobInfo& jobInfo);
    void writeGroupTotals(const GroupInfo& groupInfo);
    // The pair's completion line into the job's and the group's reports (not
    // into this one), with the outcome and what remains of each.
    void writeCompletion(const JobInfo& jobInfo, const GroupInfo& groupInfo, const ComparePairInfo& pairInfo,
                         int errors, bool cancelled);
    // The validation's message (ReportValidationMessage.cpp).
    void writeValidationMessage(const Validation& validation);

protected:
    explicit Report(ReportImp* body);

private:
    ReportImp& imp() const;
};
