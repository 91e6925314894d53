/*
 * Keeps one row of COMPARE_PAIR_RUNS in a handle body and moves it to and from the repository. A
 * row has two keys: the run key (RUN_ID, GROUP_NUM, COMPARE_PAIR_NUM) and the definition key
 * (JOB_ID, GROUP_ID, COMPARE_PAIR_ID) shared by all runs of a compare pair. Each operation answers
 * MissingKey before any database call when the key it needs has a 0 in it. load, insert, remove
 * and forgetOOSFiles run inside H::inTransaction, while the two update calls run directly on the
 * connection. Names too long for their columns go to run-details items, and load adds values from
 * correlated sub-selects on the statistics and delta tables, which deltaBaseProblem uses to
 * explain why a run is not a clean delta base.
 */
#include "app/korvessa2_0/stats/history/QVComparePairRuns.h"

#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "app/korvessa2_0/defs/rundetails/QVRunDetails.h"
#include "app/korvessa2_0/stats/history/QVComparePairRunsImp.h"
#include "app/korvessa2_0/stats/history/RunHistorySteps.h"
#include "platform/db/RWDBDeleter.h"
#include "platform/db/RWDBFunctions.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBSelector.h"
#include "platform/db/RWDBUpdater.h"

namespace H = RunHistorySteps;

namespace {

const char* const kTable = "COMPARE_PAIR_RUNS";
// These two tables are read only through the sub-selects built by confirmedRowsOf and rowsReadOf.
const char* const kDeltas = "COMPARE_PAIR_DELTAS";
const char* const kStats = "COMPARE_PAIR_STATS";

// The run-details items of the three names with a length limit.
const QVRunDetails::QVRunDetailsItem kReportItem = QVRunDetails::CPDetailsSrcReportFileName;
const QVRunDetails::QVRunDetailsItem kOOSFileItem = QVRunDetails::CPDetailsSrcOOSFileName;
const QVRunDetails::QVRunDetailsItem kOOSXMLDirectoryItem = QVRunDetails::CPDetailsSrcOOSXMLFileName;

// Delegates to RecordSteps so empty texts are written by the rule shared with the other records.
RWDBExpr textOrNull(const std::string& text)
{
    return RecordSteps::textOrNull(text);
}

} // namespace

QVComparePairRunsImp::~QVComparePairRunsImp() = default;

// insert, remove(true), the two update calls and load by any selection other than LatestRun and
// LatestDeltaBase need all three parts nonzero.
bool QVComparePairRunsImp::runKeySet() const
{
    return runId_ != 0 && groupNum_ != 0 && comparePairNum_ != 0;
}

// insert, remove(false), forgetOOSFiles and the LatestRun and LatestDeltaBase loads need all three
// parts nonzero.
bool QVComparePairRunsImp::definitionKeySet() const
{
    return jobId_ != 0 && groupId_ != 0 && comparePairId_ != 0;
}

RWDBCriterion QVComparePairRunsImp::runKey(const RWDBTable& t) const
{
    return t["RUN_ID"] == runId_ && t["GROUP_NUM"] == groupNum_ && t["COMPARE_PAIR_NUM"] == comparePairNum_;
}

RWDBCriterion QVComparePairRunsImp::definitionKey(const RWDBTable& t) const
{
    return t["JOB_ID"] == jobId_ && t["GROUP_ID"] == groupId_ && t["COMPARE_PAIR_ID"] == comparePairId_;
}

// A correlated sub-select: for each row of t, the COOS_TOTAL_ROWS of the statistics row with the
// same run key, or NULL when there is no such row.
RWDBExpr QVComparePairRunsImp::confirmedRowsOf(const RWDBTable& t) const
{
    RWDBTable stats = connection_.table(kStats);
    RWDBSelector select = connection_.selector();
    select << stats["COOS_TOTAL_ROWS"];
    select.where(stats["RUN_ID"] == t["RUN_ID"] && stats["GROUP_NUM"] == t["GROUP_NUM"] &&
                 stats["COMPARE_PAIR_NUM"] == t["COMPARE_PAIR_NUM"]);
    return RWDBExpr(select);
}

// A correlated sum of ROWS_PROCESSED over one side's delta rows for t's run. Trailing blanks are
// trimmed so a stored "S " matches "S", and with no delta row of that side the SQL SUM is NULL.
RWDBExpr QVComparePairRunsImp::rowsReadOf(const RWDBTable& t, bool source) const
{
    RWDBTable deltas = connection_.table(kDeltas);
    RWDBSelector select = connection_.selector();
    select << rwdbSum(deltas["ROWS_PROCESSED"]);
    select.where(deltas["RUN_ID"] == t["RUN_ID"] && deltas["GROUP_NUM"] == t["GROUP_NUM"] &&
                 deltas["COMPARE_PAIR_NUM"] == t["COMPARE_PAIR_NUM"] &&
                 rwdbTrimTrailing(deltas["SIDE"]) == (source ? "S" : "T"));
    return RWDBExpr(select);
}

// Built over the table object it is given, so the same conditions serve both the inner max
// sub-select and the outer select of load; deltaBaseProblem tests these conditions on loaded
// values.
RWDBCriterion QVComparePairRunsImp::cleanDeltaBase(const RWDBTable& t) const
{
    // Rows the initial compare found out of sync all reach the confirm step,
    // which counts them whatever it then finds; with none, every turn of the
    // merge was a match, so the rows compared are the rows each side read
    // unless the merge stopped early. A missing statistics row or side makes
    // the run no base.
    return t["NUM_ERRORS"] == 0 && t["STATUS"] != H::statusText(true) && t["NUM_ROWS_OOS"] == 0 &&
           confirmedRowsOf(t) == 0 && t["NUM_ROWS_COMPARED"] == rowsReadOf(t, true) &&
           t["NUM_ROWS_COMPARED"] == rowsReadOf(t, false);
}

// Copies one selected row into the body; the long-name lookup uses connection_ and the run key, so
// the key fields are set first.
void QVComparePairRunsImp::readRow(const DBSelectorReader& row)
{
    runId_ = row["RUN_ID"].asUnsigned();
    groupNum_ = row["GROUP_NUM"].asUnsigned();
    comparePairNum_ = row["COMPARE_PAIR_NUM"].asUnsigned();
    jobId_ = row["JOB_ID"].asUnsigned();
    groupId_ = row["GROUP_ID"].asUnsigned();
    comparePairId_ = row["COMPARE_PAIR_ID"].asUnsigned();
    startDate_ = RecordSteps::readDate(row["START_DATE"]);
    stopDate_ = RecordSteps::readDate(row["STOP_DATE"]);
    numRowsCompared_ = row["NUM_ROWS_COMPARED"].asUnsigned64();
    numRowsOOS_ = row["NUM_ROWS_OOS"].asUnsigned64();
    numErrors_ = row["NUM_ERRORS"].asUnsigned64();
    if (!row["OOS_FILE_NAME"].isNull())
        oosFileName_ = row["OOS_FILE_NAME"].asString();
    if (!row["OOSXML_DIRECTORY"].isNull())
        oosXMLDirectory_ = row["OOSXML_DIRECTORY"].asString();
    if (!row["OOSXML_FILE_NAME"].isNull())
        oosXMLFileName_ = row["OOSXML_FILE_NAME"].asString();
    if (!row["RPT_FILE_NAME"].isNull())
        rptFileName_ = row["RPT_FILE_NAME"].asString();
    // Long names come from the run details of the run just read.
    const auto fill = [this](std::string& name, QVRunDetails::QVRunDetailsItem item) {
        // Only a name still empty after the row is looked up, with one run-details read per name;
        // a name stored in the row is kept.
        if (name.empty())
            name = QVComparePairRunDetails(connection_, runId_, groupNum_, comparePairNum_).getValue(item);
    };
    fill(rptFileName_, kReportItem);
    fill(oosFileName_, kOOSFileItem);
    fill(oosXMLDirectory_, kOOSXMLDirectoryItem);
    // STATUS was selected with its trailing blanks trimmed, so the check sees the bare status
    // text.
    cancelled_ = H::isCancelledStatus(row["STATUS"]);
    // Maps a NULL sub-select result to nullopt, which keeps "no statistics row" apart from a count
    // of 0.
    const auto optional = [&row](const char* column) -> std::optional<uint64_t> {
        if (row[column].isNull())
            return std::nullopt;
        return row[column].asUnsigned64();
    };
    confirmedRows_ = optional("CONFIRMED_ROWS");
    sourceRowsRead_ = optional("SOURCE_ROWS_READ");
    targetRowsRead_ = optional("TARGET_ROWS_READ");
    // A side's sum is empty when the run has no delta row of that side.
    hasDeltas_ = sourceRowsRead_.has_value() || targetRowsRead_.has_value();
}

int QVComparePairRunsImp::load(LoadSelection selection)
{
    // LatestRun and LatestDeltaBase look up by definition key, and every other selection reads by
    // run key; the key in use must have no 0 in it, or the answer is MissingKey and nothing is
    // read.
    const bool byDefinition =
        selection == QVComparePairRuns::LatestRun || selection == QVComparePairRuns::LatestDeltaBase;
    if (byDefinition ? !definitionKeySet() : !runKeySet())
        return H::MissingKey;
    return H::inTransaction(connection_, [this, selection, byDefinition]() -> int {
        RWDBTable runs = connection_.table(kTable);
        RWDBSelector select = connection_.selector();
        for (const char* c : {"RUN_ID", "GROUP_NUM", "COMPARE_PAIR_NUM", "JOB_ID", "GROUP_ID", "COMPARE_PAIR_ID",
                              "START_DATE", "STOP_DATE", "NUM_ROWS_COMPARED", "NUM_ROWS_OOS", "NUM_ERRORS",
                              "OOS_FILE_NAME", "OOSXML_DIRECTORY", "OOSXML_FILE_NAME", "RPT_FILE_NAME"})
            select << runs[c];
        // The alias lets readRow find the trimmed value under the plain column name.
        select << rwdbTrimTrailing(runs["STATUS"]).as("STATUS");
        // These three sub-selects supply the values that deltaBaseProblem and hasDeltas report on.
        select << confirmedRowsOf(runs).as("CONFIRMED_ROWS");
        select << rowsReadOf(runs, true).as("SOURCE_ROWS_READ");
        select << rowsReadOf(runs, false).as("TARGET_ROWS_READ");
        if (!byDefinition) {
            select.where(runKey(runs));
        } else {
            // The sub-select reads the table through its own table object.
            RWDBTable inner = connection_.table(kTable);
            RWDBSelector latest = connection_.selector();
            latest << rwdbMax(inner["START_DATE"]);
            // The latest run is the greatest START_DATE among all runs of the definition; every
            // run with that date matches.
            if (selection == QVComparePairRuns::LatestRun) {
                latest.where(definitionKey(inner));
                select.where(definitionKey(runs) && runs["START_DATE"] == RWDBExpr(latest));
            } else {
                // The outer select checks again: another run of the same
                // start date need not be clean. A clean run has delta rows of
                // both sides.
                latest.where(definitionKey(inner) && cleanDeltaBase(inner));
                // Example: if the newest clean run started at 10:00 and an unclean run also
                // started at 10:00, only the clean one passes this outer check.
                select.where(definitionKey(runs) && runs["START_DATE"] == RWDBExpr(latest) && cleanDeltaBase(runs));
            }
        }
        // H::readRows passes each row it reads to readRow, which writes into this same body.
        const int status = H::readRows(connection_, select, [this](const DBSelectorReader& row) { readRow(row); });
        // A connection error that readRows did not report still makes the load fail.
        if (status == H::Success && connection_.hasError())
            return H::Failure;
        return status;
    });
}

int QVComparePairRunsImp::insert()
{
    // Both keys are written to the row, so both must be fully set.
    if (!runKeySet() || !definitionKeySet())
        return H::MissingKey;
    return H::inTransaction(connection_, [this]() -> int {
        RWDBInserter insert =
            connection_.table(kTable).inserter({"RUN_ID",           "JOB_ID",           "GROUP_ID",
                                                "COMPARE_PAIR_ID",  "GROUP_NUM",        "COMPARE_PAIR_NUM",
                                                "START_DATE",       "STOP_DATE",        "NUM_ROWS_COMPARED",
                                                "NUM_ROWS_OOS",     "NUM_ERRORS",       "NUM_INSERTS",
                                                "NUM_DELETES",      "NUM_UPDATES",      "OOS_FILE_NAME",
                                                "OOSXML_DIRECTORY", "OOSXML_FILE_NAME", "RPT_FILE_NAME",
                                                "STATUS",           "DELTA_RUN_ID"});
        insert.set("RUN_ID", runId_);
        insert.set("JOB_ID", jobId_);
        insert.set("GROUP_ID", groupId_);
        insert.set("COMPARE_PAIR_ID", comparePairId_);
        insert.set("GROUP_NUM", groupNum_);
        insert.set("COMPARE_PAIR_NUM", comparePairNum_);
        insert.set("START_DATE", startDate_);
        insert.set("STOP_DATE", stopDate_);
        insert.set("NUM_ROWS_COMPARED", numRowsCompared_);
        insert.set("NUM_ROWS_OOS", numRowsOOS_);
        insert.set("NUM_ERRORS", numErrors_);
        insert.set("NUM_INSERTS", numInserts_);
        insert.set("NUM_DELETES", numDeletes_);
        insert.set("NUM_UPDATES", numUpdates_);
        // The three names with run-details items go through shortNameOrNull; OOSXML_FILE_NAME has
        // no such item and is written with textOrNull.
        insert.set("OOS_FILE_NAME", H::shortNameOrNull(oosFileName_));
        insert.set("OOSXML_DIRECTORY", H::shortNameOrNull(oosXMLDirectory_));
        insert.set("OOSXML_FILE_NAME", textOrNull(oosXMLFileName_));
        insert.set("RPT_FILE_NAME", H::shortNameOrNull(rptFileName_));
        // STATUS comes from cancelled_, the same flag load sets from the stored status.
        insert.set("STATUS", H::statusText(cancelled_));
        insert.set("DELTA_RUN_ID", deltaRunId_);
        connection_.execute(insert);
        // A failed row insert answers Failure before any run details are written.
        if (connection_.hasError())
            return H::Failure;
        // The run details are keyed by the same run key as the row.
        QVComparePairRunDetails details(connection_, runId_, groupNum_, comparePairNum_);
        bool anyLong = false;
        // Each name that isLongName accepts is set into one details record. Example: a long report
        // name and short OOS names give a single details insert holding only the report item.
        for (const auto& [name, item] :
             {std::make_pair(&rptFileName_, kReportItem), std::make_pair(&oosFileName_, kOOSFileItem),
              std::make_pair(&oosXMLDirectory_, kOOSXMLDirectoryItem)}) {
            if (!H::isLongName(*name))
                continue;
            details.setValue(item, *name);
            anyLong = true;
        }
        if (anyLong)
            details.insert();
        // Inside the caller's transaction the commit below decides nothing, so a
        // failed run-details write is reported here.
        return connection_.hasError() ? H::Failure : H::Success;
    });
}

// byRunKey true deletes the one run with this run key; false deletes every run of the definition
// key. Only COMPARE_PAIR_RUNS rows are deleted here.
int QVComparePairRunsImp::remove(bool byRunKey)
{
    if (byRunKey ? !runKeySet() : !definitionKeySet())
        return H::MissingKey;
    return H::inTransaction(connection_, [this, byRunKey]() -> int {
        RWDBTable t = connection_.table(kTable);
        RWDBDeleter remove = t.deleter();
        remove.where(byRunKey ? runKey(t) : definitionKey(t));
        connection_.execute(remove);
        return connection_.hasError() ? H::Failure : H::Success;
    });
}

// Replaces one run-details item of this run, turning wireId back into an item with toItem; answers
// false only when the connection reports an error.
bool QVComparePairRunsImp::rewriteDetail(int32_t wireId, const std::string& text)
{
    QVComparePairRunDetails details(connection_, runId_, groupNum_, comparePairNum_);
    details.setUpdateValue(QVRunDetails::toItem(wireId), text);
    details.update();
    return !connection_.hasError();
}

// Opens no transaction of its own; the row update and the details rewrite run directly on the
// connection one after the other.
int QVComparePairRunsImp::updateOOSXMLFile()
{
    if (!runKeySet())
        return H::MissingKey;
    RWDBTable t = connection_.table(kTable);
    RWDBUpdater change = t.updater();
    change.set("OOSXML_DIRECTORY", H::shortNameOrNull(oosXMLDirectory_));
    change.set("OOSXML_FILE_NAME", textOrNull(oosXMLFileName_));
    change.where(runKey(t));
    connection_.execute(change);
    // A failed row update answers Failure without touching the run details.
    if (connection_.hasError())
        return H::Failure;
    // The item is replaced, never added to: a long directory is stored whole,
    // any other one removes what an earlier long directory left.
    const std::string kept = H::isLongName(oosXMLDirectory_) ? oosXMLDirectory_ : std::string();
    // fromItem turns the item into the wire id, and rewriteDetail turns it back with toItem.
    return rewriteDetail(QVRunDetails::fromItem(kOOSXMLDirectoryItem), kept) ? H::Success : H::Failure;
}

// Follows the same steps as updateOOSXMLFile for OOS_FILE_NAME and its item: a long name is stored
// whole in the details, and a short one sets the item to an empty text.
int QVComparePairRunsImp::updateOOSFile()
{
    if (!runKeySet())
        return H::MissingKey;
    RWDBTable t = connection_.table(kTable);
    RWDBUpdater change = t.updater();
    change.set("OOS_FILE_NAME", H::shortNameOrNull(oosFileName_));
    change.where(runKey(t));
    connection_.execute(change);
    if (connection_.hasError())
        return H::Failure;
    const std::string kept = H::isLongName(oosFileName_) ? oosFileName_ : std::string();
    return rewriteDetail(QVRunDetails::fromItem(kOOSFileItem), kept) ? H::Success : H::Failure;
}

// Appends the non-NULL OOS_FILE_NAME of every run of the definition, oldest start date first;
// names is not cleared first and no row is changed.
int QVComparePairRunsImp::forgetOOSFiles(std::list<std::string>& names)
{
    if (!definitionKeySet())
        return H::MissingKey;
    return H::inTransaction(connection_, [this, &names]() -> int {
        RWDBTable t = connection_.table(kTable);
        RWDBSelector select = connection_.selector();
        select << t["OOS_FILE_NAME"];
        select.where(definitionKey(t));
        select.orderBy(t["START_DATE"]);
        return H::readRows(connection_, select, [&names](const DBSelectorReader& row) {
            if (!row["OOS_FILE_NAME"].isNull())
                names.push_back(row["OOS_FILE_NAME"].asString());
        });
    });
}

// The default record holds a default DBConnection until setConnection replaces it.
QVComparePairRuns::QVComparePairRuns() : RWHandleBase(new QVComparePairRunsImp(DBConnection()))
{ }
QVComparePairRuns::QVComparePairRuns(const DBConnection& connection)
    : RWHandleBase(new QVComparePairRunsImp(connection))
{ }
QVComparePairRuns::~QVComparePairRuns() = default;

// The cast holds because both constructors create a QVComparePairRunsImp body.
QVComparePairRunsImp& QVComparePairRuns::imp() const
{
    return static_cast<QVComparePairRunsImp&>(body());
}

int QVComparePairRuns::load(LoadSelection selection)
{
    return imp().load(selection);
}
int QVComparePairRuns::insert()
{
    return imp().insert();
}
int QVComparePairRuns::remove(bool byRunKey)
{
    return imp().remove(byRunKey);
}
int QVComparePairRuns::updateOOSXMLFile()
{
    return imp().updateOOSXMLFile();
}
int QVComparePairRuns::updateOOSFile()
{
    return imp().updateOOSFile();
}
int QVComparePairRuns::forgetOOSFiles(std::list<std::string>& names)
{
    return imp().forgetOOSFiles(names);
}
void QVComparePairRuns::setConnection(const DBConnection& connection)
{
    // Replaces the connection that every later database call of this record uses.
    imp().connection_ = connection;
}

uint32_t QVComparePairRuns::getRunId() const
{
    return imp().runId_;
}
void QVComparePairRuns::setRunId(uint32_t value)
{
    imp().runId_ = value;
}
uint32_t QVComparePairRuns::getJobId() const
{
    return imp().jobId_;
}
void QVComparePairRuns::setJobId(uint32_t value)
{
    imp().jobId_ = value;
}
uint32_t QVComparePairRuns::getGroupId() const
{
    return imp().groupId_;
}
void QVComparePairRuns::setGroupId(uint32_t value)
{
    imp().groupId_ = value;
}
uint32_t QVComparePairRuns::getComparePairId() const
{
    return imp().comparePairId_;
}
void QVComparePairRuns::setComparePairId(uint32_t value)
{
    imp().comparePairId_ = value;
}
uint32_t QVComparePairRuns::getGroupNum() const
{
    return imp().groupNum_;
}
void QVComparePairRuns::setGroupNum(uint32_t value)
{
    imp().groupNum_ = value;
}
uint32_t QVComparePairRuns::getComparePairNum() const
{
    return imp().comparePairNum_;
}
void QVComparePairRuns::setComparePairNum(uint32_t value)
{
    imp().comparePairNum_ = value;
}
RWDateTime QVComparePairRuns::getStartDate() const
{
    return imp().startDate_;
}
void QVComparePairRuns::setStartDate(const RWDateTime& value)
{
    imp().startDate_ = value;
}
RWDateTime QVComparePairRuns::getStopDate() const
{
    return imp().stopDate_;
}
void QVComparePairRuns::setStopDate(const RWDateTime& value)
{
    imp().stopDate_ = value;
}
uint64_t QVComparePairRuns::getNumRowsCompared() const
{
    return imp().numRowsCompared_;
}
void QVComparePairRuns::setNumRowsCompared(uint64_t value)
{
    imp().numRowsCompared_ = value;
}
uint64_t QVComparePairRuns::getNumRowsOOS() const
{
    return imp().numRowsOOS_;
}
void QVComparePairRuns::setNumRowsOOS(uint64_t value)
{
    imp().numRowsOOS_ = value;
}
uint64_t QVComparePairRuns::getNumErrors() const
{
    return imp().numErrors_;
}
void QVComparePairRuns::setNumErrors(uint64_t value)
{
    imp().numErrors_ = value;
}
std::string QVComparePairRuns::getOOSFileName() const
{
    return imp().oosFileName_;
}
void QVComparePairRuns::setOOSFileName(std::string value)
{
    imp().oosFileName_ = std::move(value);
}
std::string QVComparePairRuns::getOOSXMLDirectory() const
{
    return imp().oosXMLDirectory_;
}
void QVComparePairRuns::setOOSXMLDirectory(std::string value)
{
    imp().oosXMLDirectory_ = std::move(value);
}
std::string QVComparePairRuns::getOOSXMLFileName() const
{
    return imp().oosXMLFileName_;
}
void QVComparePairRuns::setOOSXMLFileName(std::string value)
{
    imp().oosXMLFileName_ = std::move(value);
}
std::string QVComparePairRuns::getRptFileName() const
{
    return imp().rptFileName_;
}
void QVComparePairRuns::setRptFileName(std::string value)
{
    imp().rptFileName_ = std::move(value);
}
uint64_t QVComparePairRuns::getNumInserts() const
{
    return imp().numInserts_;
}
void QVComparePairRuns::setNumInserts(uint64_t value)
{
    imp().numInserts_ = value;
}
uint64_t QVComparePairRuns::getNumDeletes() const
{
    return imp().numDeletes_;
}
void QVComparePairRuns::setNumDeletes(uint64_t value)
{
    imp().numDeletes_ = value;
}
uint64_t QVComparePairRuns::getNumUpdates() const
{
    return imp().numUpdates_;
}
void QVComparePairRuns::setNumUpdates(uint64_t value)
{
    imp().numUpdates_ = value;
}
uint32_t QVComparePairRuns::getDeltaRunId() const
{
    return imp().deltaRunId_;
}
void QVComparePairRuns::setDeltaRunId(uint32_t value)
{
    imp().deltaRunId_ = value;
}
// Uses the values of the last load to name the first reason the run is not a clean delta base, or
// answers an empty string. Example: 90 rows compared with 100 source and 100 target rows read
// gives "compared 90 rows of the 100 source and 100 target rows its agents read".
std::string QVComparePairRuns::deltaBaseProblem() const
{
    const QVComparePairRunsImp& run = imp();
    if (run.cancelled_)
        return "was cancelled";
    if (run.numErrors_ != 0)
        return "ended with " + std::to_string(run.numErrors_) + " errors";
    if (run.numRowsOOS_ != 0)
        return "found " + std::to_string(run.numRowsOOS_) + " out-of-sync rows";
    // A run with no statistics row stops here, and so does a record that load never filled, once
    // the checks above pass.
    if (!run.confirmedRows_)
        return "has no statistics";
    if (*run.confirmedRows_ != 0)
        return "found " + std::to_string(*run.confirmedRows_) + " rows out of sync that were in sync when confirmed";
    // Names the target when only the source sum is present; otherwise it names the source, which
    // also covers both sums missing.
    if (!run.sourceRowsRead_ || !run.targetRowsRead_)
        return std::string("has no delta records of its ") + (run.sourceRowsRead_ ? "target" : "source");
    const uint64_t compared = run.numRowsCompared_;
    if (compared != *run.sourceRowsRead_ || compared != *run.targetRowsRead_)
        return "compared " + std::to_string(compared) + " rows of the " + std::to_string(*run.sourceRowsRead_) +
               " source and " + std::to_string(*run.targetRowsRead_) + " target rows its agents read";
    // Empty means every condition of a clean delta base held in the loaded values.
    return std::string();
}

bool QVComparePairRuns::isCancelled() const
{
    return imp().cancelled_;
}
void QVComparePairRuns::setCancelled(bool cancelled)
{
    // insert turns this flag into the stored STATUS text.
    imp().cancelled_ = cancelled;
}
bool QVComparePairRuns::hasDeltas() const
{
    return imp().hasDeltas_;
}
void QVComparePairRuns::setHasDeltas(bool hasDeltas)
{
    // This flag is only read back by hasDeltas; insert does not write it.
    imp().hasDeltas_ = hasDeltas;
}
