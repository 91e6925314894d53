/*
 * Maps a group-run record onto GROUP_RUNS by handing the shared run-row logic a key list and a
 * run-details link. The constructor tags each key column as run key or definition key, and
 * QVRunRowImp's insert, load and remove walk that list. The handle's accessors reach the fields
 * through imp().
 */
#include "app/korvessa2_0/stats/history/QVGroupRuns.h"

#include "app/korvessa2_0/stats/history/QVGroupRunsImp.h"

QVGroupRunsImp::QVGroupRunsImp(const DBConnection& connection) : QVRunRowImp(connection, "GROUP_RUNS")
{
    // The true entries (RUN_ID, GROUP_NUM) select one run's row and the false entries (JOB_ID,
    // GROUP_ID) select the group's rows. Insert writes the key columns in this order.
    keys_ = {{"RUN_ID", &runId_, true},
             {"JOB_ID", &jobId_, false},
             {"GROUP_ID", &groupId_, false},
             {"GROUP_NUM", &groupNum_, true}};
}

QVGroupRunsImp::~QVGroupRunsImp() = default;

QVRunDetails QVGroupRunsImp::reportDetails() const
{
    return QVGroupRunDetails(connection_, runId_, groupNum_);
}

QVRunDetails::QVRunDetailsItem QVGroupRunsImp::reportItem() const
{
    return QVRunDetails::GroupDetailsReportFileName;
}

QVGroupRuns::QVGroupRuns() : QVRunRow(new QVGroupRunsImp(DBConnection()))
{ }
QVGroupRuns::QVGroupRuns(const DBConnection& connection) : QVRunRow(new QVGroupRunsImp(connection))
{ }
QVGroupRuns::~QVGroupRuns() = default;

QVGroupRunsImp& QVGroupRuns::imp() const
{
    return static_cast<QVGroupRunsImp&>(body());
}

uint32_t QVGroupRuns::getGroupId() const
{
    return imp().groupId_;
}
void QVGroupRuns::setGroupId(uint32_t value)
{
    imp().groupId_ = value;
}
uint32_t QVGroupRuns::getGroupNum() const
{
    return imp().groupNum_;
}
void QVGroupRuns::setGroupNum(uint32_t value)
{
    imp().groupNum_ = value;
}
