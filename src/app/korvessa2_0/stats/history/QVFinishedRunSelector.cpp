/*
 * Runs the finished-run search. The public handle forwards each criteria setter straight into a
 * QVFinishedRunSelectorImp field, and select() into the body. The body checks the connection,
 * opens a transaction, and runs the level query once per job name, or once with no name. It then
 * commits on success or rolls back, mapping each outcome to a small status code.
 */
#include "app/korvessa2_0/stats/history/QVFinishedRunSelector.h"

#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "app/korvessa2_0/stats/history/QVFinishedRunSelectorImp.h"

namespace {

// Status codes returned by select(); the level queries use their own copies of the 0 and 1 values.
const int kSuccess = 0;
const int kFailure = 1;
const int kNoConnection = 2;
const int kBadLevel = 4;

} // namespace

QVFinishedRunSelectorImp::~QVFinishedRunSelectorImp() = default;

int QVFinishedRunSelectorImp::select()
{
    if (!RecordSteps::isSet(connection_))
        return kNoConnection;
    if (!connection_.isValid())
        return kFailure;
    // Every name's statement reads inside one transaction, so the names see one
    // state of the history.
    DBTransaction transaction(connection_);
    // Checked again after the transaction opens: if the begin did not take or the connection went
    // bad, no query runs and the answer is 1.
    if (!connection_.isValid() || transaction.beginFailed())
        return kFailure;
    int status = kSuccess;
    // An empty names list means a single pass with an empty name, which each level query treats as
    // no job-name filter.
    if (names_.empty()) {
        status = selectLevel(std::string());
    } else {
        for (const std::string& name : names_) {
            status = selectLevel(name);
            // Stops at the first failing name. Records already appended from earlier names stay in
            // results_ even though the reads are then rolled back.
            if (status != kSuccess)
                break;
        }
    }
    if (status == kSuccess) {
        const RWDBStatus committed = transaction.commit();
        return connection_.isValid() && committed.isValid() ? kSuccess : kFailure;
    }
    // On failure the first failing status is returned after the rollback; for example, level 5
    // yields 4 from the first pass. A rollback that fails turns any status into 1.
    const RWDBStatus rolledBack = transaction.rollback();
    if (!connection_.isValid() || !rolledBack.isValid())
        return kFailure;
    return status;
}

int QVFinishedRunSelectorImp::selectLevel(const std::string& jobName)
{
    switch (level_) {
    case 0:
        return selectJobs(jobName);
    case 1:
        return selectGroups(jobName);
    case 2:
        return selectComparePairs(jobName);
    default:
        return kBadLevel;
    }
}

QVFinishedRunSelector::QVFinishedRunSelector(const DBConnection& connection)
    : RWHandleBase(new QVFinishedRunSelectorImp(connection))
{ }

QVFinishedRunSelectorImp& QVFinishedRunSelector::imp() const
{
    return static_cast<QVFinishedRunSelectorImp&>(body());
}

void QVFinishedRunSelector::setType(int32_t kind)
{
    imp().kind_ = kind;
}
void QVFinishedRunSelector::setLevel(int32_t level)
{
    imp().level_ = level;
}
void QVFinishedRunSelector::setStartTime(const RWDateTime& value)
{
    imp().startTime_ = value;
}
void QVFinishedRunSelector::setStopTime(const RWDateTime& value)
{
    imp().stopTime_ = value;
}
void QVFinishedRunSelector::setCount(int32_t value)
{
    imp().count_ = value;
}
void QVFinishedRunSelector::setRunId(int32_t value)
{
    imp().runId_ = value;
}
void QVFinishedRunSelector::setGroupNum(int32_t value)
{
    imp().groupNum_ = value;
}
void QVFinishedRunSelector::setComparePairNum(int32_t value)
{
    imp().comparePairNum_ = value;
}
void QVFinishedRunSelector::setMustUseDeltaProcessing(bool value)
{
    imp().mustUseDeltaProcessing_ = value;
}
void QVFinishedRunSelector::setComparePairId(int32_t value)
{
    imp().comparePairId_ = value;
}

int32_t QVFinishedRunSelector::getCount() const
{
    return imp().getCount();
}
// The id is stored signed and returned unsigned, so a stored -1 reads back as 4294967295.
uint32_t QVFinishedRunSelector::getRunId() const
{
    return imp().getRunId();
}
uint32_t QVFinishedRunSelector::getGroupNum() const
{
    return imp().getGroupNum();
}
uint32_t QVFinishedRunSelector::getComparePairNum() const
{
    return imp().getComparePairNum();
}

std::vector<std::string>& QVFinishedRunSelector::names()
{
    return imp().names_;
}
std::vector<QVFinishedRun>& QVFinishedRunSelector::results()
{
    return imp().results_;
}

int QVFinishedRunSelector::select()
{
    return imp().select();
}
