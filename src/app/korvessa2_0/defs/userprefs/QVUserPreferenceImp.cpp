/*
 * The repository body of a user preference. create, update and remove pass an argument check and
 * an ordered list of step methods to RecordSteps::writeSteps, and load passes selectRow, then
 * loadDetails, to RecordSteps::loadSteps. The steps share state through id_, name_, version_ and
 * values_, and one step finds or makes the id that the next steps key their rows by. Create checks
 * the name, takes a new id and inserts the main row and the details. Update checks the version,
 * moves MODIFY_DATE on and replaces the details, and remove finds the id by name and deletes the
 * details before the main row.
 */
#include "app/korvessa2_0/defs/userprefs/QVUserPreferenceImp.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "platform/db/RWDBFunctions.h"

namespace {

const char* const kMain = "USER_PREFERENCES";
const char* const kDetails = "USER_PREFERENCE_DETAILS";
const char* const kKey = "USER_PREFERENCE_KEY";
const char* const kId = "USER_PREFERENCE_ID";

// User preferences are never referenced by other tables.
const int kNoReferences = -1;

} // namespace

// The statuses the RecordSteps helpers report with; kNoReferences is given because no other table
// refers to these rows.
const RecordCodes QVUserPreferenceImp::codes = {kNoReferences,     NotFound,    BadArgument,
                                                RepositoryFailure, MoreThanOne, NoKeyRow};

// Both dates hold this object's creation time until selectRow reads the stored ones.
QVUserPreferenceImp::QVUserPreferenceImp(const DBConnection& connection)
    : connection_(connection), createDate_(RWDateTime::now()), modifyDate_(RWDateTime::now())
{ }

QVUserPreferenceImp::~QVUserPreferenceImp() = default;

// ---- entry points

bool QVUserPreferenceImp::textsFit() const
{
    // Checked before any statement runs, so a name or value too long for its column makes create
    // and update fail as a bad argument.
    if (!RecordSteps::fits(name_, RecordSteps::kNameLength))
        return false;
    for (const auto& entry : values_)
        if (!RecordSteps::fits(entry.second.getValue(), RecordSteps::kValueLength))
            return false;
    return true;
}

int QVUserPreferenceImp::create()
{
    using P = QVUserPreferenceImp;
    // newId must run before insertRow and insertDetails, because both key their rows by the id_ it
    // sets.
    return RecordSteps::writeSteps(connection_, codes, !name_.empty() && id_ == 0 && version_ == 0 && textsFit(), this,
                                   {&P::checkName, &P::newId, &P::insertRow, &P::insertDetails});
}

int QVUserPreferenceImp::load(bool byName, bool withDetails)
{
    // Loading by name needs a non-empty name, and loading by id needs a non-zero id_; otherwise
    // the status is BadArgument.
    return RecordSteps::loadSteps(connection_, codes, byName ? !name_.empty() : id_ != 0, BadArgument,
                                  [this, byName, withDetails] {
                                      int status = selectRow(byName);
                                      // Details are read only after the main row, because that
                                      // select sets id_ to the stored id.
                                      if (status == Success && withDetails)
                                          status = loadDetails();
                                      return status;
                                  });
}

int QVUserPreferenceImp::update()
{
    using P = QVUserPreferenceImp;
    // The detail rows are deleted and rewritten from values_, so afterwards the stored settings
    // are exactly those in values_.
    return RecordSteps::writeSteps(connection_, codes, !name_.empty() && textsFit(), this,
                                   {&P::checkModifyDate, &P::touchRow, &P::deleteDetails, &P::insertDetails});
}

int QVUserPreferenceImp::remove()
{
    using P = QVUserPreferenceImp;
    // The details go before the main row, both keyed by the id that lookupId found.
    return RecordSteps::writeSteps(connection_, codes, !name_.empty(), this,
                                   {&P::lookupId, &P::deleteDetails, &P::deleteRow});
}

// ---- steps

int QVUserPreferenceImp::checkName()
{
    return RecordSteps::checkName(connection_, kMain, name_, codes);
}

int QVUserPreferenceImp::newId()
{
    int32_t id = 0;
    const int status = RecordSteps::newId(connection_, kKey, kId, id, codes);
    // id_ takes the result even when the step failed.
    id_ = static_cast<uint32_t>(id);
    return status;
}

int QVUserPreferenceImp::insertRow()
{
    std::vector<std::string> columns{"NAME", kId};
    RecordSteps::addDateColumns(connection_, columns);
    RWDBInserter insert = connection_.table(kMain).inserter(columns);
    insert.set("NAME", name_);
    insert.set(kId, static_cast<int64_t>(id_));
    RecordSteps::setDateValues(connection_, insert);
    connection_.execute(insert);
    return RecordSteps::executed(connection_, codes);
}

int QVUserPreferenceImp::insertDetails()
{
    // The default flag is the client's; every value is stored as given.
    std::vector<DetailEntry> entries;
    for (const auto& [attribute, value] : values_) {
        DetailEntry e;
        // Each entry carries the setting's service id and whether it is a string setting.
        e.paramId = QVUserPreference::fromAttribute(attribute);
        e.isString = QVUserPreference::isStringAttribute(attribute);
        e.value = value.getValue();
        entries.push_back(std::move(e));
    }
    return RecordSteps::insertWideDetails(connection_, kDetails, kId, static_cast<int32_t>(id_), false, entries, codes);
}

int QVUserPreferenceImp::selectRow(bool byName)
{
    RWDBTable t = connection_.table(kMain);
    RWDBSelector select = connection_.selector();
    select << t["NAME"] << t[kId] << t["CREATE_DATE"] << t["MODIFY_DATE"];
    select.where(byName ? t["NAME"] == name_ : t[kId] == static_cast<int64_t>(id_));
    return RecordSteps::readOneRow(
        connection_, select,
        [this](const DBSelectorReader& row) {
            name_ = row["NAME"].asString();
            id_ = static_cast<uint32_t>(row[kId].asInt64());
            createDate_ = RecordSteps::readDate(row["CREATE_DATE"]);
            modifyDate_ = RecordSteps::readDate(row["MODIFY_DATE"]);
            // version_ is the hash of the stored MODIFY_DATE. checkModifyDate compares against it,
            // so a set changed since this load fails update.
            version_ = modifyDate_.hash();
        },
        codes);
}

int QVUserPreferenceImp::loadDetails()
{
    RWDBTable d = connection_.table(kDetails);
    RWDBSelector select = connection_.selector();
    select << d["PARAM_ID"] << d["INT_VAL"] << d["STR_VAL"];
    select.where(d[kId] == static_cast<int64_t>(id_));
    DBSelectorReader reader = connection_.reader(select);
    for (;;) {
        const int r = connection_.fetch(reader);
        if (r < 0)
            return RepositoryFailure;
        if (r == 0)
            break;
        const QVUserPreference::QVUserPreferenceAttribute attribute =
            QVUserPreference::toAttribute(reader["PARAM_ID"].asInt());
        if (attribute == QVUserPreference::NoAttribute)
            continue;
        std::string text;
        if (QVUserPreference::isStringAttribute(attribute)) {
            const RWDBValue& str = reader["STR_VAL"];
            if (!str.isNull())
                text = str.asString();
        } else {
            // Signed, as stored: a client gets back the number it sent.
            char number[32];
            // 32 bytes hold any int64 in decimal, which needs at most 20 characters with the sign.
            std::snprintf(number, sizeof number, "%" PRId64, reader["INT_VAL"].asInt64());
            text = number;
        }
        // values_ is not cleared first, so settings set before the load that are absent from the
        // stored rows remain.
        values_[attribute] = QVUserPreferenceValue(text, false);
    }
    return Success;
}

int QVUserPreferenceImp::checkModifyDate()
{
    int32_t id = 0;
    const int status = RecordSteps::checkModifyDate(connection_, kMain, kId, name_, version_, id, codes);
    // id_ changes only on success.
    if (status == Success)
        id_ = static_cast<uint32_t>(id);
    return status;
}

int QVUserPreferenceImp::touchRow()
{
    // The name stays; only the modification date moves on.
    RWDBTable t = connection_.table(kMain);
    RWDBUpdater update = t.updater();
    // The new MODIFY_DATE is not read back, so version_ keeps the old hash until the next load.
    update.set("MODIFY_DATE", rwdbSystemDateTime());
    update.where(t[kId] == static_cast<int64_t>(id_));
    connection_.execute(update);
    return RecordSteps::executed(connection_, codes);
}

int QVUserPreferenceImp::lookupId()
{
    int32_t id = 0;
    const int status = RecordSteps::idByName(connection_, kMain, kId, name_, id, codes);
    // On MoreThanOne, id_ still takes the id returned.
    if (status == Success || status == MoreThanOne)
        id_ = static_cast<uint32_t>(id);
    return status;
}

int QVUserPreferenceImp::deleteDetails()
{
    RWDBTable d = connection_.table(kDetails);
    // Deletes every detail row of id_.
    return RecordSteps::deleteRows(connection_, d, d[kId] == static_cast<int64_t>(id_), codes);
}

int QVUserPreferenceImp::deleteRow()
{
    RWDBTable t = connection_.table(kMain);
    // Deletes the main row of id_; the details are deleted before this step.
    return RecordSteps::deleteRows(connection_, t, t[kId] == static_cast<int64_t>(id_), codes);
}
