#pragma once
// One result of the finished-run search: a job run (type 0), a group run
// (type 1) or a compare-pair run (type 2), with the current names of its job,
// group and compare pair, its counters, file names and dates, and the dates of
// the runs above it. Fields a type does not use keep their initial values.
// Copies share one body; no accessor locks (a record belongs to one call).
#include <cstdint>
#include <string>

#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class QVFinishedRunImp;

class QVFinishedRun : public RWHandleBase {
public:
    // Numbers 0, texts empty, every date unset, and cancelled 1: a record that
    // no search has filled does not claim a clean run.
    QVFinishedRun();

    int32_t getType() const;
    void setType(int32_t value);
    int32_t getRunId() const;
    void setRunId(int32_t value);
    int32_t getGroupNum() const;
    void setGroupNum(int32_t value);
    int32_t getComparePairNum() const;
    void setComparePairNum(int32_t value);
    int32_t getJobId() const;
    void setJobId(int32_t value);
    std::string getJobName() const;
    void setJobName(std::string value);
    int32_t getGroupId() const;
    void setGroupId(int32_t value);
    std::string getGroupName() const;
    void setGroupName(std::string value);
    int32_t getComparePairId() const;
    void setComparePairId(int32_t value);
    std::string getComparePairName() const;
    void setComparePairName(std::string value);

    // Compare-pair counters of a job or group run.
    int32_t getNumComparePairs() const;
    void setNumComparePairs(int32_t value);
    int32_t getNumComparePairsErrors() const;
    void setNumComparePairsErrors(int32_t value);
    int32_t getNumComparePairsOOS() const;
    void setNumComparePairsOOS(int32_t value);
    int32_t getNumComparePairsNoOOS() const;
    void setNumComparePairsNoOOS(int32_t value);
    int32_t getNumComparePairsCancelled() const;
    void setNumComparePairsCancelled(int32_t value);

    std::string getRptFileName() const;
    void setRptFileName(std::string value);
    std::string getOOSFileName() const;
    void setOOSFileName(std::string value);
    std::string getOOSXMLDirectory() const;
    void setOOSXMLDirectory(std::string value);
    std::string getOOSXMLFileName() const;
    void setOOSXMLFileName(std::string value);

    // Row counters of a compare-pair run.
    uint64_t getNumRowsCompared() const;
    void setNumRowsCompared(uint64_t value);
    uint64_t getNumRowsOOS() const;
    void setNumRowsOOS(uint64_t value);
    uint64_t getNumErrors() const;
    void setNumErrors(uint64_t value);
    uint64_t getNumInserts() const;
    void setNumInserts(uint64_t value);
    uint64_t getNumDeletes() const;
    void setNumDeletes(uint64_t value);
    uint64_t getNumUpdates() const;
    void setNumUpdates(uint64_t value);

    // 1 when the run's STATUS says cancelled, 0 otherwise.
    int32_t getCancelled() const;
    void setCancelled(int32_t value);

    RWDateTime getStartDate() const;
    void setStartDate(const RWDateTime& value);
    RWDateTime getStopDate() const;
    void setStopDate(const RWDateTime& value);
    // The run one level up: the job run of a group run, the group run of a
    // compare-pair run.
    RWDateTime getParentStartDate() const;
    void setParentStartDate(const RWDateTime& value);
    RWDateTime getParentStopDate() const;
    void setParentStopDate(const RWDateTime& value);
    // The job run of a compare-pair run.
    RWDateTime getJobStartDate() const;
    void setJobStartDate(const RWDateTime& value);
    RWDateTime getJobStopDate() const;
    void setJobStopDate(const RWDateTime& value);

    // The earlier run a delta comparison was based on (0 for none) and the
    // start of that run's row of the same compare pair (unset when none).
    RWDateTime getDeltaStartTime() const;
    void setDeltaStartTime(const RWDateTime& value);
    int32_t getDeltaRunId() const;
    void setDeltaRunId(int32_t value);

private:
    QVFinishedRunImp& imp() const;
};
