#pragma once
// The lines the engine writes into its compare pair's report: free text, the
// agents' information and row-hash statistics, the values of an out-of-sync
// row, and the confirm step's summary. The run's report (run/report/Report)
// implements them; the engine sees only this. Each writer prints its lines
// whole; lines printed together are kept whole by a PairReportBlock.
#include <cstdarg>
#include <cstdint>
#include <string>

class AgentInfo;
class HashColumns;
class MetaStats;
class RowComparator;
class RWDateTime;
class TableInfo;
struct ComparePairStatsCounters;

class PairReport {
public:
    virtual ~PairReport() = default;

    virtual bool printf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual bool vprintf(const char* format, va_list args) __attribute__((format(printf, 2, 0))) = 0;
    // An agent's row-hash performance statistics of one side, with the
    // figures derived from them; written when the side's stream ends.
    virtual bool writeRowHashStatistics(const MetaStats& stats) = 0;
    // The column values of an out-of-sync row as the comparator holds them,
    // for the sides named (1 source, 2 target), each side's hash-column
    // values after its own (either may be null).
    virtual void writeRowValues(const TableInfo& sourceTable, const TableInfo& targetTable, int sides,
                                const RowComparator& comparator, const HashColumns* sourceHash,
                                const HashColumns* targetHash) = 0;
    // The agent's information items under "<prefix> Agent Information:".
    virtual void writeAgentInfo(const std::string& prefix, const AgentInfo& info) = 0;
    // The confirm step's summary: its time (start and stop, either null when
    // not recorded), the rows it confirmed and could not confirm, and the
    // pair's counts of persistent, now-in-sync and still-changing rows.
    virtual void writeConfirmOOSSummary(const RWDateTime& start, const RWDateTime& stop, uint64_t confirmed,
                                        uint64_t errorRows, const ComparePairStatsCounters& counts) = 0;
};
