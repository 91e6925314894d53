// The three level queries of the finished-run search. Each table a query uses
// is a reference of its own (its own correlation name): where JOB_RUNS or
// COMPARE_PAIR_RUNS appears twice, the references meet only through the
// conditions written here. Every id, count, name and date is bound.
#include "app/korvessa2_0/defs/rundetails/QVRunDetails.h"
#include "app/korvessa2_0/stats/history/QVFinishedRunSelectorImp.h"
#include "app/korvessa2_0/stats/history/RunHistorySteps.h"
#include "platform/db/RWDBFunctions.h"
#include "platform/db/RWDBJoin.h"

namespace {

// The same status values select() uses; these queries only ever produce success or failure.
const int kSuccess = 0;
const int kFailure = 1;

// Levels of the records, as the service's FinishedStatsType numbers them.
const int32_t kJobLevel = 0;
const int32_t kGroupLevel = 1;
const int32_t kComparePairLevel = 2;

// Search kinds; any other kind value falls to the run-item branch in each level query.
const int32_t kDateWindow = 0;
const int32_t kLatestRuns = 1;

// NULL text columns read as empty strings, which the report-file fallbacks below then treat as
// missing.
std::string text(const RWDBValue& value)
{
    return value.isNull() ? std::string() : value.asString();
}

// A NULL date reads as unset.
RWDateTime dateOf(const RWDBValue& value)
{
    return value.isNull() ? RWDateTime() : value.asDateTime().toDateTime();
}

// Receives the STATUS column already trimmed in the query, so trailing blanks in a stored status
// do not prevent a match.
int32_t cancelledFlag(const RWDBValue& trimmedStatus)
{
    return RunHistorySteps::isCancelledStatus(trimmedStatus) ? 1 : 0;
}

// Trims trailing blanks in the query and keeps the result column named STATUS, so every level's
// fill code reads it as STATUS.
RWDBExpr trimmedStatus(const RWDBTable& row)
{
    return rwdbTrimTrailing(row["STATUS"]).as("STATUS");
}

// Used for job and group rows only; the compare-pair query selects no such counters.
void readPairCounters(const DBSelectorReader& row, QVFinishedRun& run)
{
    run.setNumComparePairs(row["NUM_COMPARE_PAIRS"].asInt());
    run.setNumComparePairsErrors(row["NUM_COMPARE_PAIRS_ERRORS"].asInt());
    run.setNumComparePairsOOS(row["NUM_COMPARE_PAIRS_OOS"].asInt());
    run.setNumComparePairsNoOOS(row["NUM_COMPARE_PAIRS_NO_OOS"].asInt());
    run.setNumComparePairsCancelled(row["NUM_COMPARE_PAIRS_CANCELLED"].asInt());
}

// Decides only which counter columns are selected; readPairCounters looks each column up by name,
// not by position.
const char* const kPairCounterColumns[] = {"NUM_COMPARE_PAIRS", "NUM_COMPARE_PAIRS_ERRORS", "NUM_COMPARE_PAIRS_OOS",
                                           "NUM_COMPARE_PAIRS_NO_OOS", "NUM_COMPARE_PAIRS_CANCELLED"};

} // namespace

// Builds an AND of at most two terms. With both bounds unset the criterion stays empty and adds no
// condition, so every run passes.
RWDBCriterion QVFinishedRunSelectorImp::dateWindow(const RWDBTable& jobRun) const
{
    RWDBCriterion window;
    if (startTime_.isValid())
        window = window && jobRun["START_DATE"] >= RWDBExpr(startTime_);
    if (stopTime_.isValid()) {
        // A copy one second later: the stored bound stays as the caller set it.
        const RWDateTime upper = RWDateTime::fromMilliseconds(stopTime_.milliSeconds() + 1000);
        // For example, a stop time of 12:00:00.000 gives a bound of 12:00:01.000, so a run that
        // stopped at 12:00:00.700 still falls in the window.
        window = window && jobRun["STOP_DATE"] <= RWDBExpr(upper);
    }
    return window;
}

// Builds a correlated COUNT sub-select over a fresh JOB_RUNS reference. With count 3 and one job's
// runs starting at 10, 11, 12 and 13 o'clock, the 11 o'clock run has two later runs and is kept,
// while the 10 o'clock run has three and is dropped.
RWDBCriterion
QVFinishedRunSelectorImp::latestRuns(const RWDBTable& candidate,
                                     const std::function<RWDBCriterion(const RWDBTable& later)>& laterFilter)
{
    RWDBTable later = connection_.table("JOB_RUNS");
    RWDBSelector laterRuns = connection_.selector();
    laterRuns << rwdbCount();
    // Runs that started at the same moment do not count against each other.
    RWDBCriterion laterOfSameJob =
        later["JOB_ID"] == candidate["JOB_ID"] && later["START_DATE"] > candidate["START_DATE"];
    // The filter receives the later-run reference, so its own sub-select can correlate with each
    // later run.
    if (laterFilter)
        laterOfSameJob = laterOfSameJob && laterFilter(later);
    laterRuns.where(laterOfSameJob);
    // With count 0, no run can have fewer than 0 later runs, so nothing is kept. Runs tied at the
    // newest start each have 0 later runs and are all kept, so a job can yield more than count
    // runs.
    return RWDBExpr(laterRuns) < RWDBExpr(count_);
}

RWDBCriterion
QVFinishedRunSelectorImp::inLatestJobRuns(const RWDBTable& row,
                                          const std::function<RWDBCriterion(const RWDBTable& later)>& laterFilter)
{
    // A JOB_RUNS reference separate from the one inside latestRuns, so the candidate and the later
    // runs stay distinct rows.
    RWDBTable candidate = connection_.table("JOB_RUNS");
    RWDBSelector kept = connection_.selector();
    kept << candidate["RUN_ID"];
    // Limiting candidates to the row's own job keeps the IN list to that job's latest run ids.
    kept.where(latestRuns(candidate, laterFilter) && candidate["JOB_ID"] == row["JOB_ID"]);
    return row["RUN_ID"].in(kept);
}

int QVFinishedRunSelectorImp::readRecords(const RWDBSelector& select,
                                          const std::function<void(const DBSelectorReader&, QVFinishedRun&)>& fill)
{
    // One reader per statement; fetch gives a positive value per row, 0 at the end and a negative
    // value on failure.
    DBSelectorReader reader = connection_.reader(select);
    for (;;) {
        const int fetched = connection_.fetch(reader);
        if (fetched < 0)
            return kFailure;
        if (fetched == 0)
            return kSuccess;
        // A new record for each row: copies share one body, so reusing a single record would leave
        // every stored entry showing the last row.
        QVFinishedRun run;
        fill(reader, run);
        results_.push_back(run);
    }
}

int QVFinishedRunSelectorImp::selectJobs(const std::string& jobName)
{
    RWDBTable row = connection_.table("JOB_RUNS");
    RWDBTable job = connection_.table("JOBS");
    RWDBSelector select = connection_.selector();
    select << row["RUN_ID"] << row["JOB_ID"] << row["START_DATE"] << row["STOP_DATE"];
    for (const char* column : kPairCounterColumns)
        select << row[column];
    select << row["RPT_FILE_NAME"] << trimmedStatus(row) << job["NAME"];

    // The JOBS join supplies the job's current name; a run whose job row is missing is not
    // returned.
    const RWDBCriterion join = row["JOB_ID"] == job["JOB_ID"];
    RWDBCriterion name;
    if (!jobName.empty())
        name = job["NAME"] == jobName;
    // The run-item branch uses neither the name nor the date bounds; the run id alone picks the
    // job run.
    if (kind_ == kDateWindow)
        select.where(dateWindow(row) && name && join);
    else if (kind_ == kLatestRuns)
        select.where(latestRuns(row) && join && name);
    else
        select.where(row["RUN_ID"] == static_cast<uint32_t>(runId_) && join);

    return readRecords(select, [this](const DBSelectorReader& r, QVFinishedRun& run) {
        run.setType(kJobLevel);
        run.setRunId(r["RUN_ID"].asInt());
        run.setJobId(r["JOB_ID"].asInt());
        run.setStartDate(dateOf(r["START_DATE"]));
        run.setStopDate(dateOf(r["STOP_DATE"]));
        readPairCounters(r, run);
        run.setRptFileName(text(r["RPT_FILE_NAME"]));
        run.setCancelled(cancelledFlag(r["STATUS"]));
        run.setJobName(text(r["NAME"]));
        // A name too long for its column was kept among the run's details.
        if (run.getRptFileName().empty()) {
            // The details lookup is keyed by run id, with the job id as second key, and its result
            // replaces the empty name even when it is also empty.
            QVJobRunDetails details(connection_);
            details.setRunId(static_cast<uint32_t>(run.getRunId()));
            details.setSecondKey(static_cast<uint32_t>(run.getJobId()));
            run.setRptFileName(details.getValue(QVRunDetails::JobDetailsReportFileName));
        }
    });
}

int QVFinishedRunSelectorImp::selectGroups(const std::string& jobName)
{
    RWDBTable row = connection_.table("GROUP_RUNS");
    RWDBTable job = connection_.table("JOBS");
    RWDBTable group = connection_.table("GROUPS");
    RWDBTable jobRun = connection_.table("JOB_RUNS");
    RWDBSelector select = connection_.selector();
    select << row["RUN_ID"] << row["GROUP_NUM"] << row["JOB_ID"] << row["GROUP_ID"] << row["START_DATE"]
           << row["STOP_DATE"];
    for (const char* column : kPairCounterColumns)
        select << row[column];
    // The group name keeps the column name NAME and the job name is aliased JOB_NAME, since both
    // come from columns called NAME.
    select << row["RPT_FILE_NAME"] << trimmedStatus(row) << group["NAME"] << job["NAME"].as("JOB_NAME")
           << jobRun["START_DATE"].as("JOB_START_DATE") << jobRun["STOP_DATE"].as("JOB_STOP_DATE");

    const RWDBCriterion jobRunJoin = row["RUN_ID"] == jobRun["RUN_ID"];
    const RWDBCriterion groupJoin = row["GROUP_ID"] == group["GROUP_ID"];
    const RWDBCriterion jobJoin = row["JOB_ID"] == job["JOB_ID"];
    RWDBCriterion name;
    if (!jobName.empty())
        name = job["NAME"] == jobName;
    // The date bounds apply to the parent job run, not the group run, so a group run falls in the
    // window its job run falls in.
    if (kind_ == kDateWindow) {
        select.where(dateWindow(jobRun) && name && jobRunJoin && groupJoin && jobJoin);
    } else if (kind_ == kLatestRuns) {
        // Latest runs are counted per job over job runs, so a group run is kept when its job run
        // is one of that job's count latest.
        select.where(inLatestJobRuns(row) && groupJoin && jobJoin && jobRunJoin && name);
    } else {
        // For example, run id 12 with group number 0 returns every group run of run 12, while
        // group number 3 returns only that one.
        RWDBCriterion item = row["RUN_ID"] == static_cast<uint32_t>(runId_);
        if (groupNum_ != 0)
            item = item && row["GROUP_NUM"] == static_cast<uint32_t>(groupNum_);
        select.where(item && jobRunJoin && groupJoin && jobJoin);
    }

    return readRecords(select, [this](const DBSelectorReader& r, QVFinishedRun& run) {
        run.setType(kGroupLevel);
        run.setRunId(r["RUN_ID"].asInt());
        run.setGroupNum(r["GROUP_NUM"].asInt());
        run.setJobId(r["JOB_ID"].asInt());
        run.setGroupId(r["GROUP_ID"].asInt());
        run.setStartDate(dateOf(r["START_DATE"]));
        run.setStopDate(dateOf(r["STOP_DATE"]));
        readPairCounters(r, run);
        run.setRptFileName(text(r["RPT_FILE_NAME"]));
        run.setCancelled(cancelledFlag(r["STATUS"]));
        run.setGroupName(text(r["NAME"]));
        run.setJobName(text(r["JOB_NAME"]));
        run.setParentStartDate(dateOf(r["JOB_START_DATE"]));
        run.setParentStopDate(dateOf(r["JOB_STOP_DATE"]));
        if (run.getRptFileName().empty()) {
            // Group-run details are keyed by run id and group number.
            QVGroupRunDetails details(connection_, static_cast<uint32_t>(run.getRunId()),
                                      static_cast<uint32_t>(run.getGroupNum()));
            run.setRptFileName(details.getValue(QVRunDetails::GroupDetailsReportFileName));
        }
    });
}

int QVFinishedRunSelectorImp::selectComparePairs(const std::string& jobName)
{
    RWDBTable row = connection_.table("COMPARE_PAIR_RUNS");
    RWDBTable deltaBase = connection_.table("COMPARE_PAIR_RUNS");
    RWDBTable job = connection_.table("JOBS");
    RWDBTable group = connection_.table("GROUPS");
    RWDBTable pair = connection_.table("COMPARE_PAIRS");
    RWDBTable jobRun = connection_.table("JOB_RUNS");
    RWDBTable groupRun = connection_.table("GROUP_RUNS");
    RWDBSelector select = connection_.selector();
    for (const char* column :
         {"RUN_ID", "GROUP_NUM", "COMPARE_PAIR_NUM", "JOB_ID", "GROUP_ID", "COMPARE_PAIR_ID", "START_DATE", "STOP_DATE",
          "NUM_ROWS_COMPARED", "NUM_ROWS_OOS", "NUM_ERRORS", "NUM_INSERTS", "NUM_DELETES", "NUM_UPDATES",
          "OOS_FILE_NAME", "OOSXML_DIRECTORY", "OOSXML_FILE_NAME", "RPT_FILE_NAME", "DELTA_RUN_ID"})
        select << row[column];
    select << trimmedStatus(row) << pair["NAME"] << job["NAME"].as("JOB_NAME") << group["NAME"].as("GROUP_NAME")
           << deltaBase["START_DATE"].as("DELTA_START_TIME") << jobRun["START_DATE"].as("JOB_START_DATE")
           << jobRun["STOP_DATE"].as("JOB_STOP_DATE") << groupRun["START_DATE"].as("GROUP_START_DATE")
           << groupRun["STOP_DATE"].as("GROUP_STOP_DATE");
    // The delta base: the same compare pair's row in the run the delta was
    // based on, when there is one.
    select.from(RWDBJoin::leftOuter(row, deltaBase,
                                    deltaBase["COMPARE_PAIR_ID"] == row["COMPARE_PAIR_ID"] &&
                                        deltaBase["RUN_ID"] == row["DELTA_RUN_ID"]));
    // These tables join through the WHERE conditions in joins, so a pair run missing its job,
    // group, pair, job run or group run row is dropped. A missing delta base, by contrast, still
    // leaves the row in place.
    select.from(job).from(group).from(pair).from(jobRun).from(groupRun);

    const RWDBCriterion joins = row["RUN_ID"] == jobRun["RUN_ID"] &&
                                row["COMPARE_PAIR_ID"] == pair["COMPARE_PAIR_ID"] &&
                                row["GROUP_ID"] == group["GROUP_ID"] && row["JOB_ID"] == job["JOB_ID"] &&
                                row["RUN_ID"] == groupRun["RUN_ID"] && row["GROUP_NUM"] == groupRun["GROUP_NUM"];

    RWDBCriterion deltaRows;
    // Applies in every kind: the pair run's own run id, group number and pair number must have at
    // least one COMPARE_PAIR_DELTAS row.
    if (mustUseDeltaProcessing_) {
        RWDBTable deltas = connection_.table("COMPARE_PAIR_DELTAS");
        RWDBSelector stored = connection_.selector();
        stored << deltas["RUN_ID"];
        stored.where(deltas["RUN_ID"] == row["RUN_ID"] && deltas["GROUP_NUM"] == row["GROUP_NUM"] &&
                     deltas["COMPARE_PAIR_NUM"] == row["COMPARE_PAIR_NUM"]);
        deltaRows = rwdbExists(stored);
    }

    // A name wins over a compare-pair id.
    RWDBCriterion restriction;
    // For example, name nightly with id 7 filters by the name only; no name with an id of 0 or
    // below leaves every pair.
    if (!jobName.empty())
        restriction = job["NAME"] == jobName;
    else if (comparePairId_ > 0)
        restriction = row["COMPARE_PAIR_ID"] == RWDBExpr(comparePairId_);

    if (kind_ == kDateWindow) {
        select.where(dateWindow(jobRun) && restriction && deltaRows && joins);
    } else if (kind_ == kLatestRuns) {
        // With the delta flag only the later runs that stored delta rows of this
        // compare pair count, so each pair keeps its latest delta runs.
        std::function<RWDBCriterion(const RWDBTable&)> laterFilter;
        if (mustUseDeltaProcessing_) {
            // Matches delta rows by the outer row's compare-pair id, not by group or pair number.
            // It is called while latestRuns builds its sub-select, which is why it receives the
            // later reference.
            laterFilter = [this, row](const RWDBTable& later) {
                RWDBTable deltas = connection_.table("COMPARE_PAIR_DELTAS");
                RWDBSelector stored = connection_.selector();
                stored << deltas["RUN_ID"];
                stored.where(deltas["RUN_ID"] == later["RUN_ID"] &&
                             deltas["COMPARE_PAIR_ID"] == row["COMPARE_PAIR_ID"]);
                return rwdbExists(stored);
            };
        }
        // With count 2 and the delta flag, only the job's later runs that hold delta rows for this
        // pair are counted. A run is therefore kept when fewer than two such later runs exist.
        select.where(inLatestJobRuns(row, laterFilter) && joins && restriction && deltaRows);
    } else {
        RWDBCriterion item = row["RUN_ID"] == static_cast<uint32_t>(runId_);
        if (groupNum_ != 0)
            item = item && row["GROUP_NUM"] == static_cast<uint32_t>(groupNum_);
        if (comparePairNum_ != 0)
            item = item && row["COMPARE_PAIR_NUM"] == static_cast<uint32_t>(comparePairNum_);
        // Run-item searches ignore the name and the compare-pair id but still apply the delta
        // flag.
        select.where(item && joins && deltaRows);
    }

    return readRecords(select, [this](const DBSelectorReader& r, QVFinishedRun& run) {
        run.setType(kComparePairLevel);
        run.setRunId(r["RUN_ID"].asInt());
        run.setGroupNum(r["GROUP_NUM"].asInt());
        run.setComparePairNum(r["COMPARE_PAIR_NUM"].asInt());
        run.setJobId(r["JOB_ID"].asInt());
        run.setGroupId(r["GROUP_ID"].asInt());
        run.setComparePairId(r["COMPARE_PAIR_ID"].asInt());
        run.setStartDate(dateOf(r["START_DATE"]));
        run.setStopDate(dateOf(r["STOP_DATE"]));
        run.setNumRowsCompared(r["NUM_ROWS_COMPARED"].asUnsigned64());
        run.setNumRowsOOS(r["NUM_ROWS_OOS"].asUnsigned64());
        run.setNumErrors(r["NUM_ERRORS"].asUnsigned64());
        run.setNumInserts(r["NUM_INSERTS"].asUnsigned64());
        run.setNumDeletes(r["NUM_DELETES"].asUnsigned64());
        run.setNumUpdates(r["NUM_UPDATES"].asUnsigned64());
        run.setOOSFileName(text(r["OOS_FILE_NAME"]));
        run.setOOSXMLDirectory(text(r["OOSXML_DIRECTORY"]));
        run.setOOSXMLFileName(text(r["OOSXML_FILE_NAME"]));
        run.setRptFileName(text(r["RPT_FILE_NAME"]));
        // DELTA_RUN_ID is NULL for a pair run with no delta base and reads as 0; DELTA_START_TIME
        // from the unmatched outer join then reads as an unset date.
        run.setDeltaRunId(r["DELTA_RUN_ID"].isNull() ? 0 : r["DELTA_RUN_ID"].asInt());
        run.setCancelled(cancelledFlag(r["STATUS"]));
        run.setComparePairName(text(r["NAME"]));
        run.setJobName(text(r["JOB_NAME"]));
        run.setGroupName(text(r["GROUP_NAME"]));
        run.setDeltaStartTime(dateOf(r["DELTA_START_TIME"]));
        run.setJobStartDate(dateOf(r["JOB_START_DATE"]));
        run.setJobStopDate(dateOf(r["JOB_STOP_DATE"]));
        // The parent of a pair run is its group run, matched on run id and group number.
        run.setParentStartDate(dateOf(r["GROUP_START_DATE"]));
        run.setParentStopDate(dateOf(r["GROUP_STOP_DATE"]));
        // Names too long for their columns were kept among the run's details.
        const auto fallback = [this, &run](std::string name, QVRunDetails::QVRunDetailsItem item) {
            if (!name.empty())
                return name;
            QVComparePairRunDetails details(connection_, static_cast<uint32_t>(run.getRunId()),
                                            static_cast<uint32_t>(run.getGroupNum()),
                                            static_cast<uint32_t>(run.getComparePairNum()));
            return details.getValue(item);
        };
        run.setRptFileName(fallback(run.getRptFileName(), QVRunDetails::CPDetailsSrcReportFileName));
        run.setOOSFileName(fallback(run.getOOSFileName(), QVRunDetails::CPDetailsSrcOOSFileName));
        run.setOOSXMLDirectory(fallback(run.getOOSXMLDirectory(), QVRunDetails::CPDetailsSrcOOSXMLFileName));
    });
}
