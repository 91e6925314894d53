/*
 * Writes and reads rows of COMPARE_PAIR_DELTAS through handle records whose shared body holds the
 * column values and a connection. insert and loadAll take the same path: they check the keys and
 * answer 2 before touching the database, answer 1 for an unconnected connection, open a
 * DBTransaction, run one statement, and let finish commit or roll back. Text columns go through
 * textOrNull on the way in and text on the way out, so an empty string and NULL look the same in
 * memory. The accessors read and write the shared body directly, so every handle copy sees each
 * change.
 */
#include "app/korvessa2_0/stats/history/QVComparePairDeltas.h"

#include <utility>

#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/stats/history/QVComparePairDeltasImp.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBSelector.h"

namespace {

// The header documents these three answers as 0, 1 and 2, so the values must not change.
const int kSuccess = 0;
const int kFailure = 1;
const int kMissingKey = 2;

const char* const kTable = "COMPARE_PAIR_DELTAS";

// SIDE holds two characters: a letter and a blank.
const char* const kSource = "S ";
// insert writes one of these two from side_; isSourceSide accepts the stored value with or without
// its trailing blank.
const char* const kTarget = "T ";

// An empty text becomes a default RWDBExpr, which insert uses to write NULL; any other text is
// written as given.
RWDBExpr textOrNull(const std::string& text)
{
    return text.empty() ? RWDBExpr() : RWDBExpr(text);
}

// The reverse of textOrNull: a NULL column reads as an empty string, so a row written from empty
// texts loads back with the same empty texts.
std::string text(const RWDBValue& value)
{
    return value.isNull() ? std::string() : value.asString();
}

// Trims blanks from both ends before comparing, so "S " and "S" both give true; "T " gives false,
// and so do an empty or all-blank value because find_first_not_of answers npos.
bool isSourceSide(const std::string& side)
{
    const size_t first = side.find_first_not_of(' ');
    const size_t last = side.find_last_not_of(' ');
    return first != std::string::npos && side.substr(first, last - first + 1) == "S";
}

// Commits what the steps did (answer 0), else rolls back; a lost connection or
// a failed end of the transaction is a failure.
int finish(DBConnection& connection, DBTransaction& transaction, int status)
{
    // Only a successful step is committed; a commit whose status is invalid, or one that leaves
    // the connection invalid, becomes a failure here.
    if (status == kSuccess) {
        const RWDBStatus committed = transaction.commit();
        if (!connection.isValid() || !committed.isValid())
            status = kFailure;
    }
    // The rollback runs both for a failed step and after a failed commit, so every failure answer
    // ends the transaction with a rollback.
    if (status != kSuccess)
        transaction.rollback();
    return status;
}

} // namespace

QVComparePairDeltasImp::~QVComparePairDeltasImp() = default;

int QVComparePairDeltasImp::insert()
{
    // The base-class handle check and the run id are tested before any database call, so a record
    // with run id 0 answers 2 and writes nothing; the other ids may be 0.
    if (!connection_.RWHandleBase::isValid() || runId_ == 0)
        return kMissingKey;
    // A handle that passes the base check but is not connected counts as a repository failure (1),
    // not a missing key.
    if (!connection_.isValid())
        return kFailure;
    // The transaction is opened before the inserter so the row is written inside it; the start is
    // judged by both beginFailed and the connection state.
    DBTransaction transaction(connection_);
    if (!connection_.isValid() || transaction.beginFailed())
        return kFailure;
    RWDBInserter insert = connection_.table(kTable).inserter(
        {"RUN_ID", "GROUP_NUM", "COMPARE_PAIR_NUM", "GROUP_ID", "COMPARE_PAIR_ID", "SIDE", "CHANGE_ID", "PARTITION_ID",
         "TIMESTAMP", "PARTITION_PHYSICAL_NAME", "STARTING_KEY", "PARTITION_NAME", "ROWS_PROCESSED", "ROWS_SKIPPED",
         "BLOCK_SKIPPED", "PARTITION_CHANGE_ID"});
    insert.set("RUN_ID", runId_);
    insert.set("GROUP_NUM", groupNum_);
    insert.set("COMPARE_PAIR_NUM", comparePairNum_);
    insert.set("GROUP_ID", groupId_);
    insert.set("COMPARE_PAIR_ID", comparePairId_);
    // side_ true writes "S " and false writes "T ", so a default record becomes a target row.
    insert.set("SIDE", side_ ? kSource : kTarget);
    // CHANGE_ID alone is written as given, so an empty change id is stored as an empty text rather
    // than NULL.
    insert.set("CHANGE_ID", changeId_);
    insert.set("PARTITION_ID", partitionId_);
    insert.set("TIMESTAMP", textOrNull(timestamp_));
    insert.set("PARTITION_PHYSICAL_NAME", textOrNull(partitionPhysicalName_));
    insert.set("STARTING_KEY", textOrNull(startingKey_));
    insert.set("PARTITION_NAME", textOrNull(partitionName_));
    insert.set("ROWS_PROCESSED", rowsProcessed_);
    insert.set("ROWS_SKIPPED", rowsSkipped_);
    insert.set("BLOCK_SKIPPED", blocksSkipped_);
    insert.set("PARTITION_CHANGE_ID", textOrNull(partitionChangeId_));
    connection_.execute(insert);
    // A statement error turns the answer into 1, which makes finish roll back instead of commit.
    return finish(connection_, transaction, connection_.hasError() ? kFailure : kSuccess);
}

// Takes the connection by value and does not pass it to the records it loads, so each record needs
// setConnection before insert.
int QVComparePairDeltas::loadAll(DBConnection connection, uint32_t runId, uint32_t comparePairId,
                                 std::vector<QVComparePairDeltas>& out)
{
    // Both ids are required; 0 in either one answers 2 without running the query and leaves out
    // unchanged.
    if (!connection.RWHandleBase::isValid() || runId == 0 || comparePairId == 0)
        return kMissingKey;
    if (!connection.isValid())
        return kFailure;
    DBTransaction transaction(connection);
    if (!connection.isValid() || transaction.beginFailed())
        return kFailure;
    RWDBTable t = connection.table(kTable);
    RWDBSelector select = connection.selector();
    for (const char* column : {"RUN_ID", "GROUP_ID", "COMPARE_PAIR_ID", "GROUP_NUM", "COMPARE_PAIR_NUM", "SIDE",
                               "PARTITION_ID", "PARTITION_NAME", "PARTITION_PHYSICAL_NAME", "STARTING_KEY", "TIMESTAMP",
                               "CHANGE_ID", "ROWS_SKIPPED", "ROWS_PROCESSED", "BLOCK_SKIPPED", "PARTITION_CHANGE_ID"})
        select << t[column];
    // Filters on run and compare pair only, so one call can return the rows of several GROUP_ID
    // values.
    select.where(t["RUN_ID"] == runId && t["COMPARE_PAIR_ID"] == comparePairId);
    // "S " sorts before "T ": source partitions first.
    select.orderBy(t["GROUP_ID"]).orderBy(t["COMPARE_PAIR_ID"]).orderBy(t["SIDE"]).orderBy(t["PARTITION_ID"]);
    // Stays 0 when the rows run out; a negative fetch sets 1 and ends the loop, keeping the rows
    // already pushed.
    int status = kSuccess;
    {
        // The reader lives in its own scope so it is destroyed before finish ends the transaction.
        DBSelectorReader reader = connection.reader(select);
        out.clear();
        for (;;) {
            // A positive value means a row was read, 0 means the rows are done, and a negative
            // value means an error.
            const int fetched = connection.fetch(reader);
            if (fetched < 0)
                status = kFailure;
            if (fetched <= 0)
                break;
            // A fresh record for each row, so each pushed handle has a body of its own rather than
            // all of them sharing one.
            QVComparePairDeltas record;
            QVComparePairDeltasImp& r = record.imp();
            r.runId_ = reader["RUN_ID"].asUnsigned();
            r.groupNum_ = reader["GROUP_NUM"].asUnsigned();
            r.comparePairNum_ = reader["COMPARE_PAIR_NUM"].asUnsigned();
            r.groupId_ = reader["GROUP_ID"].asUnsigned();
            r.comparePairId_ = reader["COMPARE_PAIR_ID"].asUnsigned();
            // PARTITION_ID is read as signed to match the int32_t field; the other ids are read as
            // unsigned.
            r.partitionId_ = reader["PARTITION_ID"].asInt();
            r.side_ = isSourceSide(text(reader["SIDE"]));
            r.partitionName_ = text(reader["PARTITION_NAME"]);
            r.partitionPhysicalName_ = text(reader["PARTITION_PHYSICAL_NAME"]);
            r.startingKey_ = text(reader["STARTING_KEY"]);
            r.timestamp_ = text(reader["TIMESTAMP"]);
            r.changeId_ = text(reader["CHANGE_ID"]);
            r.partitionChangeId_ = text(reader["PARTITION_CHANGE_ID"]);
            r.rowsSkipped_ = reader["ROWS_SKIPPED"].asUnsigned64();
            r.rowsProcessed_ = reader["ROWS_PROCESSED"].asUnsigned64();
            r.blocksSkipped_ = reader["BLOCK_SKIPPED"].asUnsigned64();
            // The vector's copy shares record's body, so the values set above outlive record going
            // out of scope.
            out.push_back(record);
        }
    }
    return finish(connection, transaction, status);
}

int QVComparePairDeltas::insert()
{
    return imp().insert();
}

// Each default-constructed record gets a new body with the defaults of QVComparePairDeltasImp,
// including an unconnected DBConnection.
QVComparePairDeltas::QVComparePairDeltas() : RWHandleBase(new QVComparePairDeltasImp())
{ }
// Shares other's body: a setter called through either handle is seen through both.
QVComparePairDeltas::QVComparePairDeltas(const QVComparePairDeltas& other) : RWHandleBase(other)
{ }

// Assignment rebinds this handle to other's body rather than copying its values.
QVComparePairDeltas& QVComparePairDeltas::operator=(const QVComparePairDeltas& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVComparePairDeltas::~QVComparePairDeltas() = default;

// The cast holds because every constructor here gives the handle a QVComparePairDeltasImp body,
// either a new one or one shared with another record.
QVComparePairDeltasImp& QVComparePairDeltas::imp() const
{
    return static_cast<QVComparePairDeltasImp&>(body());
}

DBConnection QVComparePairDeltas::getConnection() const
{
    return imp().connection_;
}
void QVComparePairDeltas::setConnection(const DBConnection& connection)
{
    // Changes the shared body, so every handle sharing it, such as copies in a loaded vector,
    // inserts through the new connection.
    imp().connection_ = connection;
}
uint32_t QVComparePairDeltas::getRunId() const
{
    return imp().runId_;
}
void QVComparePairDeltas::setRunId(uint32_t runId)
{
    imp().runId_ = runId;
}
uint32_t QVComparePairDeltas::getGroupId() const
{
    return imp().groupId_;
}
void QVComparePairDeltas::setGroupId(uint32_t groupId)
{
    imp().groupId_ = groupId;
}
uint32_t QVComparePairDeltas::getComparePairId() const
{
    return imp().comparePairId_;
}
void QVComparePairDeltas::setComparePairId(uint32_t comparePairId)
{
    imp().comparePairId_ = comparePairId;
}
uint32_t QVComparePairDeltas::getGroupNum() const
{
    return imp().groupNum_;
}
void QVComparePairDeltas::setGroupNum(uint32_t groupNum)
{
    imp().groupNum_ = groupNum;
}
uint32_t QVComparePairDeltas::getComparePairNum() const
{
    return imp().comparePairNum_;
}
void QVComparePairDeltas::setComparePairNum(uint32_t comparePairNum)
{
    imp().comparePairNum_ = comparePairNum;
}
std::string QVComparePairDeltas::getPartitionName() const
{
    return imp().partitionName_;
}
void QVComparePairDeltas::setPartitionName(std::string name)
{
    // The string setters take their argument by value and move it into the body.
    imp().partitionName_ = std::move(name);
}
bool QVComparePairDeltas::getSide() const
{
    return imp().side_;
}
void QVComparePairDeltas::setSide(bool source)
{
    // true stores the source side; insert writes it as "S ".
    imp().side_ = source;
}
std::string QVComparePairDeltas::getPartitionPhysicalName() const
{
    return imp().partitionPhysicalName_;
}
void QVComparePairDeltas::setPartitionPhysicalName(std::string name)
{
    imp().partitionPhysicalName_ = std::move(name);
}
int32_t QVComparePairDeltas::getPartitionId() const
{
    return imp().partitionId_;
}
void QVComparePairDeltas::setPartitionId(int32_t partitionId)
{
    imp().partitionId_ = partitionId;
}
std::string QVComparePairDeltas::getChangeId() const
{
    return imp().changeId_;
}
void QVComparePairDeltas::setChangeId(std::string changeId)
{
    imp().changeId_ = std::move(changeId);
}
std::string QVComparePairDeltas::getTimestamp() const
{
    return imp().timestamp_;
}
void QVComparePairDeltas::setTimestamp(std::string timestamp)
{
    imp().timestamp_ = std::move(timestamp);
}
std::string QVComparePairDeltas::getStartingKey() const
{
    return imp().startingKey_;
}
void QVComparePairDeltas::setStartingKey(std::string startingKey)
{
    imp().startingKey_ = std::move(startingKey);
}
uint64_t QVComparePairDeltas::getRowsProcessed() const
{
    return imp().rowsProcessed_;
}
void QVComparePairDeltas::setRowsProcessed(uint64_t rows)
{
    imp().rowsProcessed_ = rows;
}
uint64_t QVComparePairDeltas::getRowsSkipped() const
{
    return imp().rowsSkipped_;
}
void QVComparePairDeltas::setRowsSkipped(uint64_t rows)
{
    imp().rowsSkipped_ = rows;
}
uint64_t QVComparePairDeltas::getBlocksSkipped() const
{
    return imp().blocksSkipped_;
}
void QVComparePairDeltas::setBlocksSkipped(uint64_t blocks)
{
    imp().blocksSkipped_ = blocks;
}
std::string QVComparePairDeltas::getPartitionChangeId() const
{
    return imp().partitionChangeId_;
}
void QVComparePairDeltas::setPartitionChangeId(std::string changeId)
{
    // Unlike CHANGE_ID, an empty partition change id is written as NULL.
    imp().partitionChangeId_ = std::move(changeId);
}
