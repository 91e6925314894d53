#pragma once
// One compare pair's run within a job run: a row of COMPARE_PAIR_RUNS. A
// report file, out-of-sync file or out-of-sync XML directory name longer than
// 256 bytes is NULL in its column and kept whole in the compare-pair run
// details. Copies share one body. Status codes: 0 success, 1 repository
// failure (a failed fetch included), 2 a key field is 0 (no statement runs),
// 3 from load and forgetOOSFiles: no row matched.
#include <cstdint>
#include <list>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class QVComparePairRunsImp;

class QVComparePairRuns : public RWHandleBase {
public:
    // Which run load reads.
    enum LoadSelection {
        LatestRun = 0, // of the definition key, latest START_DATE
        ExactRun = 1, // of the run key (any value but 0 and 2)
        LatestDeltaBase = 2, // latest run of the definition key that deltaBaseProblem accepts, if it has delta rows
    };

    // A record on an unconnected connection: its operations answer 1.
    QVComparePairRuns();
    explicit QVComparePairRuns(const DBConnection& connection);
    ~QVComparePairRuns() override;

    int load(LoadSelection selection);
    // Writes the record as a new row; needs all six ids.
    int insert();
    // byRunKey: the row of the run key; otherwise every run of the definition key.
    int remove(bool byRunKey);
    // Rewrite the out-of-sync XML directory and file name, or the out-of-sync
    // file name, of the row of the run key, in the transaction open on the
    // connection; a long or empty name rewrites its run-details item too.
    int updateOOSXMLFile();
    int updateOOSFile();
    // Appends the out-of-sync file names of every run of the definition key,
    // oldest start first, to names.
    int forgetOOSFiles(std::list<std::string>& names);

    void setConnection(const DBConnection& connection);

    uint32_t getRunId() const;
    void setRunId(uint32_t value);
    uint32_t getJobId() const;
    void setJobId(uint32_t value);
    uint32_t getGroupId() const;
    void setGroupId(uint32_t value);
    uint32_t getComparePairId() const;
    void setComparePairId(uint32_t value);
    uint32_t getGroupNum() const;
    void setGroupNum(uint32_t value);
    uint32_t getComparePairNum() const;
    void setComparePairNum(uint32_t value);
    RWDateTime getStartDate() const;
    void setStartDate(const RWDateTime& value);
    RWDateTime getStopDate() const;
    void setStopDate(const RWDateTime& value);
    uint64_t getNumRowsCompared() const;
    void setNumRowsCompared(uint64_t value);
    uint64_t getNumRowsOOS() const;
    void setNumRowsOOS(uint64_t value);
    uint64_t getNumErrors() const;
    void setNumErrors(uint64_t value);
    std::string getOOSFileName() const;
    void setOOSFileName(std::string value);
    std::string getOOSXMLDirectory() const;
    void setOOSXMLDirectory(std::string value);
    std::string getOOSXMLFileName() const;
    void setOOSXMLFileName(std::string value);
    std::string getRptFileName() const;
    void setRptFileName(std::string value);
    uint64_t getNumInserts() const;
    void setNumInserts(uint64_t value);
    uint64_t getNumDeletes() const;
    void setNumDeletes(uint64_t value);
    uint64_t getNumUpdates() const;
    void setNumUpdates(uint64_t value);
    uint32_t getDeltaRunId() const;
    void setDeltaRunId(uint32_t value);
    bool isCancelled() const;
    void setCancelled(bool cancelled);
    bool hasDeltas() const;
    // Why this run, as load read it, cannot be a delta base that lets rows
    // stay out; empty when it can. Unchanged tables are in sync only when the
    // base compared every row its agents read and found them all equal when
    // it read them: it was not cancelled, had no error, its initial compare
    // counted no out-of-sync row (not even one the confirm step then found in
    // sync) and it did not stop at a row limit. A run that left every row out
    // by such a base compared none and its agents read none, so it is one too.
    std::string deltaBaseProblem() const;
    void setHasDeltas(bool hasDeltas);

private:
    QVComparePairRunsImp& imp() const;
};
