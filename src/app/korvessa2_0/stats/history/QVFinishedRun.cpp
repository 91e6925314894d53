/*
 * Implements the QVFinishedRun handle. The constructor allocates a fresh QVFinishedRunImp body,
 * and every accessor reaches that body through imp(), which downcasts the body held by
 * RWHandleBase. Getters return the field by value; setters overwrite it, and the string setters
 * move their by-value argument in. Because the handle shares its body, a setter called through any
 * copy is seen by every copy. No accessor checks or converts a value, so a field holds what the
 * last setter stored or its QVFinishedRunImp default.
 */
#include "app/korvessa2_0/stats/history/QVFinishedRun.h"

#include <utility>

#include "app/korvessa2_0/stats/history/QVFinishedRunImp.h"

// Defined out of line next to the handle's code; the defaulted body releases the string and
// date-time members.
QVFinishedRunImp::~QVFinishedRunImp() = default;

// Each new handle gets its own body, with every field at its QVFinishedRunImp initial value,
// including cancelled 1 and unset dates; only copying a handle makes two of them share one body.
QVFinishedRun::QVFinishedRun() : RWHandleBase(new QVFinishedRunImp())
{ }

// The static_cast assumes the body is a QVFinishedRunImp; the one constructor shown installs
// exactly that, so the cast holds for any handle made by it or copied from one.
QVFinishedRunImp& QVFinishedRun::imp() const
{
    return static_cast<QVFinishedRunImp&>(body());
}

int32_t QVFinishedRun::getType() const
{
    return imp().type_;
}
void QVFinishedRun::setType(int32_t value)
{
    imp().type_ = value;
}
int32_t QVFinishedRun::getRunId() const
{
    return imp().runId_;
}
void QVFinishedRun::setRunId(int32_t value)
{
    imp().runId_ = value;
}
int32_t QVFinishedRun::getGroupNum() const
{
    return imp().groupNum_;
}
void QVFinishedRun::setGroupNum(int32_t value)
{
    imp().groupNum_ = value;
}
int32_t QVFinishedRun::getComparePairNum() const
{
    return imp().comparePairNum_;
}
void QVFinishedRun::setComparePairNum(int32_t value)
{
    imp().comparePairNum_ = value;
}
int32_t QVFinishedRun::getJobId() const
{
    return imp().jobId_;
}
void QVFinishedRun::setJobId(int32_t value)
{
    imp().jobId_ = value;
}
// Returns a copy of the string, so the caller's value is unaffected when the record is set again
// later.
std::string QVFinishedRun::getJobName() const
{
    return imp().jobName_;
}
// Taking the string by value and moving it in lets a caller pass a temporary without a second
// copy.
void QVFinishedRun::setJobName(std::string value)
{
    imp().jobName_ = std::move(value);
}
int32_t QVFinishedRun::getGroupId() const
{
    return imp().groupId_;
}
void QVFinishedRun::setGroupId(int32_t value)
{
    imp().groupId_ = value;
}
std::string QVFinishedRun::getGroupName() const
{
    return imp().groupName_;
}
void QVFinishedRun::setGroupName(std::string value)
{
    imp().groupName_ = std::move(value);
}
int32_t QVFinishedRun::getComparePairId() const
{
    return imp().comparePairId_;
}
void QVFinishedRun::setComparePairId(int32_t value)
{
    imp().comparePairId_ = value;
}
std::string QVFinishedRun::getComparePairName() const
{
    return imp().comparePairName_;
}
void QVFinishedRun::setComparePairName(std::string value)
{
    imp().comparePairName_ = std::move(value);
}
// The five compare-pair counters are 32-bit and are filled only for job and group records; a
// compare-pair record leaves them 0.
int32_t QVFinishedRun::getNumComparePairs() const
{
    return imp().numComparePairs_;
}
void QVFinishedRun::setNumComparePairs(int32_t value)
{
    imp().numComparePairs_ = value;
}
int32_t QVFinishedRun::getNumComparePairsErrors() const
{
    return imp().numComparePairsErrors_;
}
void QVFinishedRun::setNumComparePairsErrors(int32_t value)
{
    imp().numComparePairsErrors_ = value;
}
int32_t QVFinishedRun::getNumComparePairsOOS() const
{
    return imp().numComparePairsOOS_;
}
void QVFinishedRun::setNumComparePairsOOS(int32_t value)
{
    imp().numComparePairsOOS_ = value;
}
int32_t QVFinishedRun::getNumComparePairsNoOOS() const
{
    return imp().numComparePairsNoOOS_;
}
void QVFinishedRun::setNumComparePairsNoOOS(int32_t value)
{
    imp().numComparePairsNoOOS_ = value;
}
int32_t QVFinishedRun::getNumComparePairsCancelled() const
{
    return imp().numComparePairsCancelled_;
}
void QVFinishedRun::setNumComparePairsCancelled(int32_t value)
{
    imp().numComparePairsCancelled_ = value;
}
std::string QVFinishedRun::getRptFileName() const
{
    return imp().rptFileName_;
}
void QVFinishedRun::setRptFileName(std::string value)
{
    imp().rptFileName_ = std::move(value);
}
std::string QVFinishedRun::getOOSFileName() const
{
    return imp().oosFileName_;
}
void QVFinishedRun::setOOSFileName(std::string value)
{
    imp().oosFileName_ = std::move(value);
}
std::string QVFinishedRun::getOOSXMLDirectory() const
{
    return imp().oosXMLDirectory_;
}
void QVFinishedRun::setOOSXMLDirectory(std::string value)
{
    imp().oosXMLDirectory_ = std::move(value);
}
std::string QVFinishedRun::getOOSXMLFileName() const
{
    return imp().oosXMLFileName_;
}
void QVFinishedRun::setOOSXMLFileName(std::string value)
{
    imp().oosXMLFileName_ = std::move(value);
}
// Unlike the pair counters, the row counters are unsigned 64-bit, and only compare-pair records
// fill them.
uint64_t QVFinishedRun::getNumRowsCompared() const
{
    return imp().numRowsCompared_;
}
void QVFinishedRun::setNumRowsCompared(uint64_t value)
{
    imp().numRowsCompared_ = value;
}
uint64_t QVFinishedRun::getNumRowsOOS() const
{
    return imp().numRowsOOS_;
}
void QVFinishedRun::setNumRowsOOS(uint64_t value)
{
    imp().numRowsOOS_ = value;
}
uint64_t QVFinishedRun::getNumErrors() const
{
    return imp().numErrors_;
}
void QVFinishedRun::setNumErrors(uint64_t value)
{
    imp().numErrors_ = value;
}
uint64_t QVFinishedRun::getNumInserts() const
{
    return imp().numInserts_;
}
void QVFinishedRun::setNumInserts(uint64_t value)
{
    imp().numInserts_ = value;
}
uint64_t QVFinishedRun::getNumDeletes() const
{
    return imp().numDeletes_;
}
void QVFinishedRun::setNumDeletes(uint64_t value)
{
    imp().numDeletes_ = value;
}
uint64_t QVFinishedRun::getNumUpdates() const
{
    return imp().numUpdates_;
}
void QVFinishedRun::setNumUpdates(uint64_t value)
{
    imp().numUpdates_ = value;
}
// Stays 1 on a record no search has filled; the search stores 1 or 0 from the run's trimmed
// status.
int32_t QVFinishedRun::getCancelled() const
{
    return imp().cancelled_;
}
void QVFinishedRun::setCancelled(int32_t value)
{
    imp().cancelled_ = value;
}
// Date getters return a copy. A date never set, or read from a NULL column, is a default-made
// RWDateTime that is not valid, so check isValid before using it.
RWDateTime QVFinishedRun::getStartDate() const
{
    return imp().startDate_;
}
void QVFinishedRun::setStartDate(const RWDateTime& value)
{
    imp().startDate_ = value;
}
RWDateTime QVFinishedRun::getStopDate() const
{
    return imp().stopDate_;
}
void QVFinishedRun::setStopDate(const RWDateTime& value)
{
    imp().stopDate_ = value;
}
RWDateTime QVFinishedRun::getParentStartDate() const
{
    return imp().parentStartDate_;
}
void QVFinishedRun::setParentStartDate(const RWDateTime& value)
{
    imp().parentStartDate_ = value;
}
RWDateTime QVFinishedRun::getParentStopDate() const
{
    return imp().parentStopDate_;
}
void QVFinishedRun::setParentStopDate(const RWDateTime& value)
{
    imp().parentStopDate_ = value;
}
RWDateTime QVFinishedRun::getJobStartDate() const
{
    return imp().jobStartDate_;
}
void QVFinishedRun::setJobStartDate(const RWDateTime& value)
{
    imp().jobStartDate_ = value;
}
RWDateTime QVFinishedRun::getJobStopDate() const
{
    return imp().jobStopDate_;
}
void QVFinishedRun::setJobStopDate(const RWDateTime& value)
{
    imp().jobStopDate_ = value;
}
RWDateTime QVFinishedRun::getDeltaStartTime() const
{
    return imp().deltaStartTime_;
}
void QVFinishedRun::setDeltaStartTime(const RWDateTime& value)
{
    imp().deltaStartTime_ = value;
}
// 0 means the pair run had no delta base; the search also maps a NULL DELTA_RUN_ID to 0.
int32_t QVFinishedRun::getDeltaRunId() const
{
    return imp().deltaRunId_;
}
void QVFinishedRun::setDeltaRunId(int32_t value)
{
    imp().deltaRunId_ = value;
}
