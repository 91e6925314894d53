/*
 * Carries out a profile's repository work: create, load, update and remove each test their
 * preconditions, then pass an ordered list of member steps to RecordSteps, which runs them in one
 * transaction on connection_ and maps outcomes through codes. The steps share the body's fields:
 * newId and lookupId store the row id in id_, selectRow fills name, description, dates and
 * modifyDateHash_, and the detail steps read or write values_. The hash a load records is the
 * token that update's date check later compares.
 */
#include "app/korvessa2_0/defs/profile/QVProfileImp.h"

#include <cstdio>
#include <vector>

#include "platform/db/RWDBFunctions.h"

namespace {

const char* const kProfiles = "PROFILES";
const char* const kDetails = "PROFILE_DETAILS";
const char* const kKey = "PROFILE_KEY";
const char* const kId = "PROFILE_ID";

// The names that can never be removed.
bool isReserved(const std::string& name)
{
    return name == "$system-default" || name == "$default";
}

} // namespace

// Gives the shared RecordSteps code this class's numbers for its generic outcomes; MoreThanOne and
// NoKeyRow are both 7.
const RecordCodes QVProfileImp::codes = {Referenced, NotFound, BadArgument, RepositoryFailure, MoreThanOne, NoKeyRow};

QVProfileImp::QVProfileImp() : createDate_(RWDateTime::now()), modifyDate_(RWDateTime::now())
{ }

QVProfileImp::QVProfileImp(const DBConnection& connection)
    : connection_(connection), createDate_(RWDateTime::now()), modifyDate_(RWDateTime::now())
{ }

QVProfileImp::~QVProfileImp() = default;

// ---- entry points

bool QVProfileImp::textsFit() const
{
    using R = RecordSteps;
    // Lengths count characters, not bytes (see RecordSteps::fits), and every setting's text is
    // checked, integer ones included.
    if (!R::fits(name_, R::kNameLength) || !R::fits(description_, R::kDescriptionLength))
        return false;
    for (const auto& [attribute, value] : values_)
        if (!R::fits(value.getValue(), R::kValueLength))
            return false;
    return true;
}

int QVProfileImp::create()
{
    using P = QVProfileImp;
    // Create needs a fresh body: a name, no id and no modify-date hash, since newId assigns the
    // id. The order follows the data: the name is checked free before an id is drawn, and
    // insertRow and insertDetails both write the id that newId stored in id_.
    return RecordSteps::writeSteps(connection_, codes, !name_.empty() && modifyDateHash_ == 0 && id_ == 0 && textsFit(),
                                   this, {&P::checkName, &P::newId, &P::insertRow, &P::insertDetails});
}

int QVProfileImp::load(bool byName, bool withDetails)
{
    // The key is the name or the id; a missing name answers NotFound, a missing id BadArgument.
    // loadSteps commits even when the row is not found.
    return RecordSteps::loadSteps(connection_, codes, byName ? !name_.empty() : id_ != 0,
                                  byName ? NotFound : BadArgument, [this, byName, withDetails] {
                                      int status = selectRow(byName);
                                      // detailsLoaded_ is set only after both the row and the
                                      // details were read; a failure leaves its earlier value.
                                      if (status == Success && withDetails) {
                                          status = loadDetails();
                                          if (status == Success)
                                              detailsLoaded_ = true;
                                      }
                                      return status;
                                  });
}

int QVProfileImp::update()
{
    using P = QVProfileImp;
    // checkModifyDate must come first: it finds the row by name and sets id_ only when the stored
    // date still hashes to modifyDateHash_, and updateRow and rewriteDetails act on that id.
    return RecordSteps::writeSteps(connection_, codes, !name_.empty() && textsFit(), this,
                                   {&P::checkModifyDate, &P::updateRow, &P::rewriteDetails});
}

int QVProfileImp::remove()
{
    using P = QVProfileImp;
    // A reserved profile stays, whatever the connection.
    if (RecordSteps::isSet(connection_) && !name_.empty() && isReserved(name_))
        return Referenced;
    // lookupId supplies id_ for the later steps; both reference checks run before any delete, and
    // detail rows go before the profile row they belong to.
    return RecordSteps::writeSteps(
        connection_, codes, !name_.empty(), this,
        {&P::lookupId, &P::checkJobs, &P::checkComparePairs, &P::deleteDetails, &P::deleteRow});
}

// ---- steps

int QVProfileImp::checkName()
{
    return RecordSteps::checkName(connection_, kProfiles, name_, codes);
}

int QVProfileImp::newId()
{
    return RecordSteps::newId(connection_, kKey, kId, id_, codes);
}

int QVProfileImp::insertRow()
{
    std::vector<std::string> columns{"NAME", kId, "DESCRIPTION"};
    RecordSteps::addDateColumns(connection_, columns);
    // Date columns are added only when the repository has no date defaults, and setDateValues
    // fills exactly those, so columns and values stay matched.
    RWDBInserter insert = connection_.table(kProfiles).inserter(columns);
    insert.set("NAME", name_);
    insert.set(kId, id_);
    insert.set("DESCRIPTION", RecordSteps::textOrNull(description_));
    RecordSteps::setDateValues(connection_, insert);
    connection_.execute(insert);
    return RecordSteps::executed(connection_, codes);
}

int QVProfileImp::insertDetails()
{
    // Every entry is written as this profile's own setting, default flag or not.
    std::vector<DetailEntry> entries;
    for (const auto& [attribute, value] : values_) {
        DetailEntry e;
        // A key outside the known settings maps to id 0, which the detail writer skips.
        e.paramId = QVProfile::fromAttribute(attribute);
        e.isString = QVProfile::isStringAttribute(attribute);
        e.value = value.getValue();
        entries.push_back(std::move(e));
    }
    return RecordSteps::insertDetails(connection_, kDetails, kId, id_, false, entries, codes);
}

int QVProfileImp::selectRow(bool byName)
{
    RWDBTable t = connection_.table(kProfiles);
    RWDBSelector select = connection_.selector();
    select << t["NAME"] << t[kId] << t["DESCRIPTION"] << t["CREATE_DATE"] << t["MODIFY_DATE"];
    select.where(byName ? t["NAME"] == name_ : t[kId] == id_);
    return RecordSteps::readOneRow(
        connection_, select,
        [this](const DBSelectorReader& row) {
            name_ = row["NAME"].asString();
            id_ = row[kId].asInt();
            // A NULL description leaves the current one in place; an empty description is written
            // as NULL.
            if (!row["DESCRIPTION"].isNull())
                description_ = row["DESCRIPTION"].asString();
            createDate_ = RecordSteps::readDate(row["CREATE_DATE"]);
            modifyDate_ = RecordSteps::readDate(row["MODIFY_DATE"]);
            // This hash is the token that update's checkModifyDate compares with the stored date.
            modifyDateHash_ = modifyDate_.hash();
        },
        codes);
}

int QVProfileImp::loadDetails()
{
    // The profile's own rows, then what the base profiles add: profile 1 for
    // every setting the profile lacks, profile 0 for what both lack. Profile 1
    // inherits from profile 0 only; profile 0 from nothing.
    auto branch = [this](int32_t owner, const std::vector<int32_t>& absentFrom) {
        RWDBTable d = connection_.table(kDetails);
        RWDBSelector select = connection_.selector();
        select << d[kId] << d["PARAM_ID"] << d["INT_VAL"] << d["STR_VAL"];
        RWDBCriterion where = d[kId] == owner;
        for (int32_t other : absentFrom) {
            RWDBTable x = connection_.table(kDetails);
            RWDBSelector present = connection_.selector();
            present << x["PARAM_ID"];
            present.where(x[kId] == other && x["PARAM_ID"] == d["PARAM_ID"]);
            where = where && !rwdbExists(present);
        }
        select.where(where);
        return select;
    };
    // Example for profile 5: its own rows, plus profile 1's rows whose PARAM_ID profile 5 lacks,
    // plus profile 0's rows whose PARAM_ID neither 5 nor 1 has, so each setting comes from the
    // nearest profile that holds it.
    RWDBSelector query = branch(id_, {});
    if (id_ == 1) {
        query.addUnion(branch(0, {1}));
    } else if (id_ != 0) {
        query.addUnion(branch(1, {id_}));
        query.addUnion(branch(0, {id_, 1}));
    }

    DBSelectorReader reader = connection_.reader(query);
    for (;;) {
        int r = connection_.fetch(reader);
        if (r < 0)
            return RepositoryFailure;
        if (r == 0)
            break;
        int32_t paramId = reader["PARAM_ID"].asInt();
        char number[32];
        std::snprintf(number, sizeof number, "%ld", reader["INT_VAL"].asLong());
        const RWDBValue& str = reader["STR_VAL"];
        std::string text = str.isNull() ? std::string() : str.asString();
        int32_t owner = reader[kId].asInt();

        QVProfile::QVProfileAttribute attribute = QVProfile::toAttribute(paramId);
        // Parameter ids with no matching setting are passed over.
        if (attribute == QVProfile::NoAttribute)
            continue;
        std::string value = QVProfile::isStringAttribute(attribute) ? text : std::string(number);
        // Rows owned by another profile are marked inherited; entries already in values_ stay
        // unless a fetched row replaces them.
        values_[attribute] = QVProfileValue(value, owner != id_);
    }
    return Success;
}

int QVProfileImp::checkModifyDate()
{
    return RecordSteps::checkModifyDate(connection_, kProfiles, kId, name_, modifyDateHash_, id_, codes);
}

int QVProfileImp::updateRow()
{
    RWDBTable t = connection_.table(kProfiles);
    RWDBUpdater update = t.updater();
    update.set("DESCRIPTION", RecordSteps::textOrNull(description_));
    update.set("MODIFY_DATE", rwdbSystemDateTime());
    update.where(t[kId] == id_);
    connection_.execute(update);
    return RecordSteps::executed(connection_, codes);
}

int QVProfileImp::rewriteDetails()
{
    // All detail rows are replaced, so a setting missing from values_ is gone from the repository
    // after an update.
    int status = deleteDetails();
    return status == Success ? insertDetails() : status;
}

int QVProfileImp::lookupId()
{
    return RecordSteps::idByName(connection_, kProfiles, kId, name_, id_, codes);
}

int QVProfileImp::checkJobs()
{
    return RecordSteps::checkReferences(connection_, "JOBS", kId, id_, codes);
}

int QVProfileImp::checkComparePairs()
{
    return RecordSteps::checkReferences(connection_, "COMPARE_PAIRS", kId, id_, codes);
}

int QVProfileImp::deleteDetails()
{
    return RecordSteps::deleteRows(connection_, kDetails, kId, id_, codes);
}

int QVProfileImp::deleteRow()
{
    return RecordSteps::deleteRows(connection_, kProfiles, kId, id_, codes);
}
