// The group's repository operations: create, load, update and remove with
// their steps. The group's row lives in GROUPS, its ids come from GROUP_KEY;
// its compare pairs' rows (keyed by GROUP_ID) go with it on remove.
#include "app/korvessa2_0/defs/group/QVGroupImp.h"

#include <string>
#include <vector>

#include "platform/db/RWDBFunctions.h"

namespace {

// The group table, the key table that hands out new ids, and the id column shared by every table
// in kGroupTables.
const char* const kGroups = "GROUPS";
const char* const kKey = "GROUP_KEY";
const char* const kId = "GROUP_ID";

// The compare-pair tables in the order remove clears them, GROUPS last.
const char* const kGroupTables[] = {"FORMATS",    "ENSCRIBE_INFO", "PARTITION_INFO", "COMPARE_COLUMNS",
                                    "TABLE_INFO", "COMPARE_PAIRS", kGroups};

// Ids are unsigned in the repository and bound as such.
unsigned unsignedId(int32_t id)
{
    // A negative id wraps around; with a 32-bit unsigned, -1 is bound as 4294967295.
    return static_cast<unsigned>(id);
}

const char* connectionColumn(int side)
{
    // Any side other than 0 is treated as the target.
    return side == 0 ? "SRC_CONN_ID" : "TARG_CONN_ID";
}

} // namespace

// RecordSteps' shared steps answer these group codes in place of their own. NoKeyRow, MoreThanOne
// and LoadFailed all carry the value 7, so a caller cannot tell them apart.
const RecordCodes QVGroupImp::codes = {Referenced, NotFound, BadArgument, RepositoryFailure, MoreThanOne, NoKeyRow};

bool QVGroupImp::textsFit() const
{
    using R = RecordSteps;
    // The side connections' names are checked too, so a name too long for its column is refused
    // before any repository access.
    return R::fits(name_, R::kNameLength) && R::fits(description_, R::kDescriptionLength) &&
           R::fits(srcConnection_.getName(), R::kNameLength) && R::fits(targConnection_.getName(), R::kNameLength);
}

// ---- entry points

int QVGroupImp::create()
{
    // A non-zero change token, id or pair count marks an object that a load filled, so create
    // refuses it. These argument checks come before the validity check, so they answer BadArgument
    // even on a connection that is not valid.
    if (!RecordSteps::isSet(connection_) || name_.empty() || modifyDateHash_ != 0 || id_ != 0 ||
        numComparePairs_ != 0 || !textsFit())
        return BadArgument;
    if (!connection_.isValid())
        return RepositoryFailure;
    return RecordSteps::inTransaction(connection_, codes, [this] {
        int status = checkName();
        // Each step runs only after the previous one succeeded. An unnamed side is not looked up,
        // and insertRow stores whatever id that connection holds.
        if (status == Success && !srcConnection_.getName().empty())
            status = lookupConnection(0);
        if (status == Success && !targConnection_.getName().empty())
            status = lookupConnection(1);
        // The id is taken only after the name and connections have passed, so a refused create
        // never reaches GROUP_KEY.
        if (status == Success)
            status = newId();
        if (status == Success)
            status = insertRow();
        return status;
    });
}

int QVGroupImp::load(bool byName, bool withDetails)
{
    // Unlike the other operations, load answers RepositoryFailure before it checks its arguments.
    if (!RecordSteps::isSet(connection_) || !connection_.isValid())
        return RepositoryFailure;
    if (byName && name_.empty())
        return NotFound;
    if (!byName && id_ == 0)
        return BadArgument;
    return RecordSteps::inTransaction(
        connection_, codes,
        [this, byName, withDetails] {
            int status = selectRow(byName);
            if (status != Success)
                return status;
            // The flag is set as soon as the row is read, even if a later step of this load fails.
            detailsLoaded_ = withDetails;
            // A side stored with id 0 is not loaded. Only its id is reset by selectRow, and its
            // other fields keep their earlier values.
            if (srcConnection_.getId() != 0)
                status = loadConnection(0);
            if (status == Success && targConnection_.getId() != 0)
                status = loadConnection(1);
            // With a stored count of 0, the pair read is skipped and comparePairs_ is left as it
            // was.
            if (status == Success && withDetails && numComparePairs_ != 0)
                status = loadComparePairs();
            return status;
        },
        true);
}

int QVGroupImp::update()
{
    if (!RecordSteps::isSet(connection_) || name_.empty() || !textsFit())
        return BadArgument;
    if (!connection_.isValid())
        return RepositoryFailure;
    return RecordSteps::inTransaction(connection_, codes, [this] {
        // The stored row must still carry the change token of the last load. The later steps use
        // id_ as it stands after this step.
        int status = checkModifyDate();
        // The loop stops at the first failure. An unnamed side is skipped, so its stored
        // connection and type are neither changed nor checked.
        for (int side = 0; side < 2 && status == Success; ++side) {
            if (sideConnection(side).getName().empty())
                continue;
            status = lookupConnection(side);
            if (status == Success)
                status = checkConnectionType(side);
        }
        if (status == Success)
            status = updateRow();
        return status;
    });
}

int QVGroupImp::remove()
{
    if (!RecordSteps::isSet(connection_) || name_.empty())
        return BadArgument;
    if (!connection_.isValid())
        return RepositoryFailure;
    return RecordSteps::inTransaction(connection_, codes, [this] {
        // The id is found by name, so remove does not rely on the id held in memory.
        int status = lookupId();
        if (status == Success)
            status = checkJobGroups();
        // Tables are cleared in kGroupTables order, with GROUPS last, and the loop stops at the
        // first failing delete.
        for (const char* table : kGroupTables) {
            if (status != Success)
                break;
            status = deleteByGroupId(table);
        }
        return status;
    });
}

// ---- steps

int QVGroupImp::checkName()
{
    return RecordSteps::checkName(connection_, kGroups, name_, codes);
}

int QVGroupImp::lookupConnection(int side)
{
    return RecordSteps::lookupConnection(connection_, sideConnection(side),
                                         side == 0 ? NoSrcConnection : NoTargConnection, codes);
}

int QVGroupImp::checkConnectionType(int side)
{
    RWDBTable c = connection_.table("CONNECTIONS");
    RWDBTable g = connection_.table(kGroups);
    RWDBSelector select = connection_.selector();
    select << c["TYPE"];
    // Joins the stored group row to the connection its side column names, giving the stored
    // connection's TYPE.
    select.where(g[kId] == unsignedId(id_) && c["CONNECTION_ID"] == g[connectionColumn(side)]);
    DBSelectorReader reader = connection_.reader(select);
    // Only the first row is read. A negative answer is a failure, 0 means no row, and anything
    // above 0 means a row was read.
    const int r = connection_.fetch(reader);
    if (r < 0)
        return RepositoryFailure;
    // A side stored without a connection (or with one that is gone) has no
    // type to keep: the named connection is taken as it is.
    if (r == 0)
        return Success;
    if (reader["TYPE"].asString() != sideConnection(side).getType())
        return side == 0 ? SrcTypeDiffers : TargTypeDiffers;
    return Success;
}

int QVGroupImp::newId()
{
    return RecordSteps::newId(connection_, kKey, kId, id_, codes);
}

int QVGroupImp::insertRow()
{
    // The date columns that RecordSteps adds come between STATUS and DESCRIPTION; values are set
    // by column name, so this order only fixes the inserter's column list.
    std::vector<std::string> columns{"NAME", kId, "SRC_CONN_ID", "TARG_CONN_ID", "STATUS"};
    RecordSteps::addDateColumns(connection_, columns);
    columns.push_back("DESCRIPTION");
    columns.push_back("NUM_COMPARE_PAIRS");
    RWDBInserter insert = connection_.table(kGroups).inserter(columns);
    insert.set("NAME", name_);
    insert.set(kId, unsignedId(id_));
    insert.set("SRC_CONN_ID", unsignedId(srcConnection_.getId()));
    insert.set("TARG_CONN_ID", unsignedId(targConnection_.getId()));
    // A new group always stores STATUS 0 and a pair count of 0, whatever status_ holds.
    insert.set("STATUS", 0);
    RecordSteps::setDateValues(connection_, insert);
    insert.set("DESCRIPTION", RecordSteps::textOrNull(description_));
    insert.set("NUM_COMPARE_PAIRS", 0);
    connection_.execute(insert);
    return RecordSteps::executed(connection_, codes);
}

int QVGroupImp::selectRow(bool byName)
{
    RWDBTable t = connection_.table(kGroups);
    RWDBSelector select = connection_.selector();
    select << t["NAME"] << t[kId] << t["SRC_CONN_ID"] << t["TARG_CONN_ID"] << t["STATUS"] << t["DESCRIPTION"]
           << t["NUM_COMPARE_PAIRS"] << t["CREATE_DATE"] << t["MODIFY_DATE"];
    // A load by name and a load by id read the same columns; only the condition differs.
    select.where(byName ? t["NAME"] == name_ : t[kId] == unsignedId(id_));
    return RecordSteps::readOneRow(
        connection_, select,
        [this](const DBSelectorReader& row) {
            name_ = row["NAME"].asString();
            id_ = row[kId].asInt();
            srcConnection_.setId(row["SRC_CONN_ID"].asInt());
            targConnection_.setId(row["TARG_CONN_ID"].asInt());
            status_ = row["STATUS"].asInt();
            // A NULL description leaves description_ as it was rather than clearing it.
            if (!row["DESCRIPTION"].isNull())
                description_ = row["DESCRIPTION"].asString();
            numComparePairs_ = row["NUM_COMPARE_PAIRS"].asInt();
            createDate_ = RecordSteps::readDate(row["CREATE_DATE"]);
            modifyDate_ = RecordSteps::readDate(row["MODIFY_DATE"]);
            // update compares this token against the stored MODIFY_DATE, so it must come from the
            // date just read.
            modifyDateHash_ = modifyDate_.hash();
        },
        codes);
}

int QVGroupImp::loadConnection(int side)
{
    QVConnection& connection = sideConnection(side);
    // The side moves to the group's repository connection first, so its load runs on the same
    // connection. It loads by id without details, and any non-zero answer becomes LoadFailed.
    connection.setDBConnection(connection_);
    return connection.load(false, false) == 0 ? Success : LoadFailed;
}

int QVGroupImp::loadComparePairs()
{
    // A handle on this very body, so loadGroupPairs sees the group as loaded and fills
    // comparePairs_ directly.
    const QVGroup self(this);
    return QVComparePair::loadGroupPairs(self, comparePairs_) == 0 ? Success : LoadFailed;
}

int QVGroupImp::checkModifyDate()
{
    return RecordSteps::checkModifyDate(connection_, kGroups, kId, name_, modifyDateHash_, id_, codes);
}

int QVGroupImp::updateRow()
{
    RWDBTable t = connection_.table(kGroups);
    RWDBUpdater update = t.updater();
    update.set("NAME", name_);
    // A side named by the caller gets the connection the lookup found; an
    // unnamed side keeps what is stored.
    for (int side = 0; side < 2; ++side)
        if (!sideConnection(side).getName().empty())
            update.set(connectionColumn(side), unsignedId(sideConnection(side).getId()));
    // status_ is written as unsigned, so a negative status wraps the way ids do.
    update.set("STATUS", unsignedId(status_));
    // An empty description keeps the stored one, so update cannot clear a description.
    if (!description_.empty())
        update.set("DESCRIPTION", description_);
    // The server's time replaces the value the change token came from, so a further update needs
    // the token of a new load.
    update.set("MODIFY_DATE", rwdbSystemDateTime());
    update.where(t[kId] == unsignedId(id_));
    connection_.execute(update);
    return RecordSteps::executed(connection_, codes);
}

int QVGroupImp::checkJobGroups()
{
    RWDBTable t = connection_.table("JOB_GROUPS");
    RWDBSelector select = connection_.selector();
    select << t["JOB_ID"];
    select.where(t[kId] == unsignedId(id_));
    DBSelectorReader reader = connection_.reader(select);
    // One JOB_GROUPS row naming the group is enough to refuse the removal.
    const int r = connection_.fetch(reader);
    if (r < 0)
        return RepositoryFailure;
    return r > 0 ? Referenced : Success;
}

int QVGroupImp::lookupId()
{
    return RecordSteps::idByName(connection_, kGroups, kId, name_, id_, codes);
}

int QVGroupImp::deleteByGroupId(const char* table)
{
    return RecordSteps::deleteRows(connection_, table, kId, id_, codes);
}
