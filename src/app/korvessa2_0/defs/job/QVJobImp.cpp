// The job's repository operations: create, load, update and remove with
// their steps. The job's row lives in JOBS, its ordered groups in JOB_GROUPS
// (GROUP_IDX counts from 0), its ids come from JOB_KEY.
#include "app/korvessa2_0/defs/job/QVJobImp.h"

#include <map>
#include <vector>

#include "app/korvessa2_0/defs/job/JobRunningCheck.h"
#include "platform/db/RWDBFunctions.h"

namespace {

// Table and column names for the statements below; kId is also the column that ties JOB_GROUPS
// rows to their job.
const char* const kJobs = "JOBS";
const char* const kJobGroups = "JOB_GROUPS";
const char* const kKey = "JOB_KEY";
const char* const kId = "JOB_ID";

// Ids are unsigned in the repository and bound as such.
unsigned unsignedId(int32_t id)
{
    return static_cast<unsigned>(id);
}

const char* connectionColumn(int side)
{
    // Side 0 is the source; any other value picks the target column, as sideConnection does.
    return side == 0 ? "SRC_CONN_ID" : "TARG_CONN_ID";
}

} // namespace

// Positional list of the statuses the shared RecordSteps helpers answer with; it is handed to
// every helper call, so reordering it changes which code a caller sees.
const RecordCodes QVJobImp::codes = {Running, NotFound, BadArgument, RepositoryFailure, MoreThanOne, NoKeyRow};

// Both dates start at construction time, so a job that was never loaded reports when its body was
// built.
QVJobImp::QVJobImp(const DBConnection& connection)
    : connection_(connection), srcConnection_(connection), targConnection_(connection), profile_(connection),
      createDate_(RWDateTime::now()), modifyDate_(RWDateTime::now())
{ }

QVJobImp::QVJobImp() : createDate_(RWDateTime::now()), modifyDate_(RWDateTime::now())
{ }

QVJobImp::~QVJobImp() = default;

QVGroup QVJobImp::getGroup(const std::string& name) const
{
    // Linear scan: with duplicate names the first match wins; no match yields a default group not
    // tied to this job.
    for (const QVGroup& group : groups_)
        if (group.getName() == name)
            return group;
    return QVGroup();
}

bool QVJobImp::textsFit() const
{
    using R = RecordSteps;
    // One text longer than its column makes the precondition handed to writeSteps false.
    if (!R::fits(name_, R::kNameLength) || !R::fits(description_, R::kDescriptionLength) ||
        !R::fits(srcConnection_.getName(), R::kNameLength) || !R::fits(targConnection_.getName(), R::kNameLength) ||
        !R::fits(profile_.getName(), R::kNameLength))
        return false;
    for (const QVGroup& group : groups_)
        if (!R::fits(group.getName(), R::kNameLength))
            return false;
    return true;
}

// ---- entry points

int QVJobImp::create()
{
    using J = QVJobImp;
    // The precondition admits only a job not yet created or loaded, since a nonzero id or change
    // token means a row exists. Order matters: checkName refuses a taken name before any write,
    // lookupNamed and newId fill the ids insertRow writes, and JOB_GROUPS rows follow the JOBS
    // row.
    return RecordSteps::writeSteps(connection_, codes, !name_.empty() && modifyDateHash_ == 0 && id_ == 0 && textsFit(),
                                   this, {&J::checkName, &J::lookupNamed, &J::newId, &J::insertRow, &J::insertGroups});
}

int QVJobImp::load(bool byName, bool withDetails)
{
    // By name needs a name, by id a nonzero id; the failure code given to loadSteps is NotFound or
    // BadArgument accordingly. With details each stage runs only if the one before succeeded.
    // Groups read are appended after any already in groups_.
    return RecordSteps::loadSteps(connection_, codes, byName ? !name_.empty() : id_ != 0,
                                  byName ? NotFound : BadArgument, [this, byName, withDetails] {
                                      int status = loadRow(byName);
                                      if (status != Success || !withDetails)
                                          return status;
                                      status = loadGroups();
                                      if (status == Success)
                                          status = loadGroupDetails();
                                      if (status == Success)
                                          status = loadOwnDetails();
                                      return status;
                                  });
}

int QVJobImp::update()
{
    using J = QVJobImp;
    // Unlike create there is no id or token test here; checkModifyDate gets the name, the change
    // token and id_, and the later steps key their statements on id_.
    return RecordSteps::writeSteps(connection_, codes, !name_.empty() && textsFit(), this,
                                   {&J::checkModifyDate, &J::lookupNamed, &J::updateRow, &J::rewriteGroups});
}

int QVJobImp::remove()
{
    using J = QVJobImp;
    // idByName runs first because checkRunning and both deletes use id_; JOB_GROUPS rows go before
    // the JOBS row they point to.
    return RecordSteps::writeSteps(connection_, codes, !name_.empty(), this,
                                   {&J::idByName, &J::checkRunning, &J::deleteGroups, &J::deleteRow});
}

// ---- steps

int QVJobImp::lookupNamed()
{
    // A blank name skips its lookup, so that side keeps whatever id it already holds, for example
    // one set by a load. The first failure ends the chain; checkGroups runs last and reads the
    // connection types at that point.
    int status = Success;
    if (!srcConnection_.getName().empty())
        status = lookupConnection(0);
    if (status == Success && !targConnection_.getName().empty())
        status = lookupConnection(1);
    if (status == Success && !profile_.getName().empty())
        status = lookupProfile();
    if (status == Success)
        status = checkGroups();
    return status;
}

int QVJobImp::checkName()
{
    return RecordSteps::checkName(connection_, kJobs, name_, codes);
}

int QVJobImp::lookupConnection(int side)
{
    // Side 0 answers NoSrcConnection when no connection has the name, side 1 NoTargConnection.
    return RecordSteps::lookupConnection(connection_, sideConnection(side),
                                         side == 0 ? NoSrcConnection : NoTargConnection, codes);
}

int QVJobImp::lookupProfile()
{
    RWDBTable t = connection_.table("PROFILES");
    RWDBSelector select = connection_.selector();
    select << t["PROFILE_ID"];
    select.where(t["NAME"] == profile_.getName());
    DBSelectorReader reader = connection_.reader(select);
    int rows = 0;
    // fetch answers below zero on failure, zero at the end and above zero for a row; with several
    // rows of one name the last id read stays.
    for (;;) {
        const int r = connection_.fetch(reader);
        if (r < 0)
            return RepositoryFailure;
        if (r == 0)
            break;
        profile_.setId(reader["PROFILE_ID"].asInt());
        ++rows;
    }
    return rows == 0 ? NoProfile : Success;
}

int QVJobImp::checkGroups()
{
    const std::string srcType = srcConnection_.getType();
    const std::string targType = targConnection_.getType();
    // Groups are checked in list order and the first failing one ends the step; a group listed
    // twice is queried twice. Only NoGroup records the name in missingGroupName_.
    for (QVGroup& group : groups_) {
        // Two CONNECTIONS tables join the source and the target connection separately; the join
        // returns no row when either connection id has no stored row.
        RWDBTable g = connection_.table("GROUPS");
        RWDBTable s = connection_.table("CONNECTIONS");
        RWDBTable t = connection_.table("CONNECTIONS");
        RWDBSelector select = connection_.selector();
        select << g["GROUP_ID"] << s["TYPE"].as("source") << t["TYPE"].as("target");
        select.where(g["NAME"] == group.getName() && g["SRC_CONN_ID"] == s["CONNECTION_ID"] &&
                     g["TARG_CONN_ID"] == t["CONNECTION_ID"]);
        DBSelectorReader reader = connection_.reader(select);
        int rows = 0;
        // The flags accumulate over every row of that name, so one differing row is enough to
        // fail.
        bool srcDiffers = false;
        bool targDiffers = false;
        for (;;) {
            const int r = connection_.fetch(reader);
            if (r < 0)
                return RepositoryFailure;
            if (r == 0)
                break;
            group.setId(reader["GROUP_ID"].asInt());
            srcDiffers = srcDiffers || reader["source"].asString() != srcType;
            targDiffers = targDiffers || reader["target"].asString() != targType;
            ++rows;
        }
        // No row: no group of that name, or one of its connections is not stored.
        if (rows == 0) {
            missingGroupName_ = group.getName();
            return NoGroup;
        }
        // A side whose type the job does not know takes no part in the test.
        if (!srcType.empty() && srcDiffers)
            return SrcTypeDiffers;
        if (!targType.empty() && targDiffers)
            return TargTypeDiffers;
    }
    return Success;
}

int QVJobImp::newId()
{
    return RecordSteps::newId(connection_, kKey, kId, id_, codes);
}

int QVJobImp::insertRow()
{
    // The date columns sit between STATUS and NUM_GROUPS; addDateColumns names them and
    // setDateValues fills them, so the two calls go together. A new job gets STATUS 0 and
    // NUM_GROUPS equal to the groups now held.
    std::vector<std::string> columns{"NAME", "JOB_ID", "SRC_CONN_ID", "TARG_CONN_ID", "PROFILE_ID", "STATUS"};
    RecordSteps::addDateColumns(connection_, columns);
    columns.push_back("NUM_GROUPS");
    columns.push_back("DESCRIPTION");
    RWDBInserter insert = connection_.table(kJobs).inserter(columns);
    insert.set("NAME", name_);
    insert.set(kId, unsignedId(id_));
    insert.set("SRC_CONN_ID", unsignedId(srcConnection_.getId()));
    insert.set("TARG_CONN_ID", unsignedId(targConnection_.getId()));
    insert.set("PROFILE_ID", unsignedId(profile_.getId()));
    insert.set("STATUS", 0);
    RecordSteps::setDateValues(connection_, insert);
    insert.set("NUM_GROUPS", static_cast<int32_t>(groups_.size()));
    insert.set("DESCRIPTION", RecordSteps::textOrNull(description_));
    connection_.execute(insert);
    return RecordSteps::executed(connection_, codes);
}

int QVJobImp::insertGroups()
{
    // One inserter serves every row: set, execute, check, clear. GROUP_IDX is the list position,
    // so groups A, B, A get 0, 1 and 2. The first failed row ends the step; an empty list inserts
    // nothing.
    RWDBInserter insert = connection_.table(kJobGroups).inserter({kId, "GROUP_ID", "GROUP_IDX"});
    int32_t index = 0;
    for (const QVGroup& group : groups_) {
        insert.set(kId, unsignedId(id_));
        insert.set("GROUP_ID", unsignedId(group.getId()));
        insert.set("GROUP_IDX", index++);
        connection_.execute(insert);
        if (connection_.hasError())
            return RepositoryFailure;
        insert.clear();
    }
    return RecordSteps::executed(connection_, codes);
}

int QVJobImp::loadRow(bool byName)
{
    RWDBTable t = connection_.table(kJobs);
    RWDBSelector select = connection_.selector();
    select << t["NAME"] << t[kId] << t["SRC_CONN_ID"] << t["TARG_CONN_ID"] << t["PROFILE_ID"] << t["NUM_GROUPS"]
           << t["DESCRIPTION"] << t["CREATE_DATE"] << t["MODIFY_DATE"];
    // The row read overwrites name and id alike, so a load by id also fills in the name.
    select.where(byName ? t["NAME"] == name_ : t[kId] == unsignedId(id_));
    return RecordSteps::readOneRow(
        connection_, select,
        [this](const DBSelectorReader& row) {
            name_ = row["NAME"].asString();
            id_ = row[kId].asInt();
            srcConnection_.setId(row["SRC_CONN_ID"].asInt());
            targConnection_.setId(row["TARG_CONN_ID"].asInt());
            profile_.setId(row["PROFILE_ID"].asInt());
            numGroups_ = row["NUM_GROUPS"].asInt();
            // A NULL description leaves whatever description the job already held.
            if (!row["DESCRIPTION"].isNull())
                description_ = row["DESCRIPTION"].asString();
            createDate_ = RecordSteps::readDate(row["CREATE_DATE"]);
            modifyDate_ = RecordSteps::readDate(row["MODIFY_DATE"]);
            // The hash of the date just read becomes the change token that update checks.
            modifyDateHash_ = modifyDate_.hash();
        },
        codes);
}

int QVJobImp::loadGroups()
{
    RWDBTable t = connection_.table(kJobGroups);
    RWDBSelector select = connection_.selector();
    select << t["GROUP_ID"];
    select.where(t[kId] == unsignedId(id_));
    // Ordering by GROUP_IDX restores the order create or update wrote.
    select.orderBy(t["GROUP_IDX"]);
    DBSelectorReader reader = connection_.reader(select);
    for (;;) {
        const int r = connection_.fetch(reader);
        if (r < 0)
            return RepositoryFailure;
        if (r == 0)
            break;
        // Each group starts as a new body on the job's repository connection with only its id set;
        // loadGroupDetails fills it.
        QVGroup group(connection_);
        group.setId(reader["GROUP_ID"].asInt());
        groups_.push_back(group);
    }
    return Success;
}

int QVJobImp::loadGroupDetails()
{
    // Every group of the job that names one connection id ends up holding one
    // shared connection object (one map for both sides).
    std::map<int32_t, QVConnection> connections;
    // The first group seen with a connection id keeps its own object and stores it; later groups
    // with that id get the stored one. Id 0 takes no part. Example: group one has source 5 and
    // target 7, group two source 7 and target 5; both sides of group two take group one's objects,
    // since one map serves both sides.
    auto share = [&connections](QVConnection& connection, void (QVGroup::*set)(QVConnection), QVGroup& group) {
        const int32_t id = connection.getId();
        if (id == 0)
            return;
        auto known = connections.find(id);
        if (known == connections.end())
            connections.emplace(id, connection);
        else
            (group.*set)(known->second);
    };
    for (QVGroup& group : groups_) {
        // Each group loads by id without details; any nonzero answer ends the stage.
        if (group.load(false, false) != 0)
            return LoadFailed;
        share(group.getSrcConnection(), &QVGroup::setSrcConnection, group);
        share(group.getTargConnection(), &QVGroup::setTargConnection, group);
    }
    return Success;
}

int QVJobImp::loadOwnDetails()
{
    // An id of 0 means no stored connection or profile, so nothing is loaded for it.
    for (QVConnection* connection : {&srcConnection_, &targConnection_})
        if (connection->getId() != 0 && connection->load(false, false) != 0)
            return LoadFailed;
    if (profile_.getId() != 0 && profile_.load(false, false) != 0)
        return LoadFailed;
    return Success;
}

int QVJobImp::checkModifyDate()
{
    return RecordSteps::checkModifyDate(connection_, kJobs, kId, name_, modifyDateHash_, id_, codes);
}

int QVJobImp::updateRow()
{
    RWDBTable t = connection_.table(kJobs);
    RWDBUpdater update = t.updater();
    // A connection or profile named by the caller gets the id its lookup found;
    // one without a name keeps what is stored.
    for (int side = 0; side < 2; ++side)
        if (!sideConnection(side).getName().empty())
            update.set(connectionColumn(side), unsignedId(sideConnection(side).getId()));
    if (!profile_.getName().empty())
        update.set("PROFILE_ID", unsignedId(profile_.getId()));
    // NAME and CREATE_DATE stay as stored; MODIFY_DATE takes the repository's system time, and
    // modifyDate_ here is not refreshed.
    update.set("NUM_GROUPS", static_cast<int32_t>(groups_.size()));
    update.set("DESCRIPTION", RecordSteps::textOrNull(description_));
    update.set("MODIFY_DATE", rwdbSystemDateTime());
    update.where(t[kId] == unsignedId(id_));
    connection_.execute(update);
    return RecordSteps::executed(connection_, codes);
}

int QVJobImp::rewriteGroups()
{
    // Every stored JOB_GROUPS row of the job is deleted and the current list reinserted from index
    // 0; a failed delete skips the insert.
    const int status = deleteGroups();
    return status == Success ? insertGroups() : status;
}

int QVJobImp::idByName()
{
    return RecordSteps::idByName(connection_, kJobs, kId, name_, id_, codes);
}

int QVJobImp::checkRunning()
{
    // Read under the registry's own lock; a run that starts between this check
    // and the commit is not seen.
    if (isJobRunning(id_))
        return Running;
    return Success;
}

int QVJobImp::deleteGroups()
{
    return RecordSteps::deleteRows(connection_, kJobGroups, kId, id_, codes);
}

int QVJobImp::deleteRow()
{
    return RecordSteps::deleteRows(connection_, kJobs, kId, id_, codes);
}
