// The favourite's repository operations: create, load, update and remove with
// their steps. FAVORITES holds the row, FAVORITES_SHORTCUTS one row per
// shortcut (SHORTCUT_ID is its position from 0), FAVORITES_PARAMS one row per
// parameter (PARAM_NUMBER is its position within the shortcut, from 0).
#include "app/korvessa2_0/defs/favorite/QVFavoriteImp.h"

#include "platform/db/RWDBFunctions.h"

namespace {

const char* const kFavorites = "FAVORITES";
const char* const kShortcuts = "FAVORITES_SHORTCUTS";
const char* const kParams = "FAVORITES_PARAMS";
const char* const kKey = "FAVORITES_KEY";
const char* const kId = "FAVORITE_ID";

} // namespace

// Favourites have no "still referenced" status; a reference check never runs.
const RecordCodes QVFavoriteImp::codes = {RepositoryFailure, NotFound,    BadArgument,
                                          RepositoryFailure, MoreThanOne, NoKeyRow};

// The default constructor below leaves connection_ default-constructed.
QVFavoriteImp::QVFavoriteImp(const DBConnection& connection) : connection_(connection)
{ }

QVFavoriteImp::QVFavoriteImp() = default;

QVFavoriteImp::~QVFavoriteImp() = default;

bool QVFavoriteImp::textsFit() const
{
    using R = RecordSteps;
    if (!R::fits(name_, R::kNameLength))
        return false;
    for (const QVShortcut& shortcut : shortcuts_) {
        // Shortcut names and parameters are all checked against the value-column length.
        if (!R::fits(shortcut.getName(), R::kValueLength))
            return false;
        for (auto p = shortcut.paramsBegin(); p != shortcut.paramsEnd(); ++p)
            if (!R::fits(*p, R::kValueLength))
                return false;
    }
    return true;
}

// ---- entry points

int QVFavoriteImp::create()
{
    using F = QVFavoriteImp;
    // Accepts only a named favourite with no change token and no id. The shortcuts are inserted
    // before their parameters, and both use the id that newId drew.
    return RecordSteps::writeSteps(connection_, codes, !name_.empty() && modifyDateHash_ == 0 && id_ == 0 && textsFit(),
                                   this,
                                   {&F::checkName, &F::newId, &F::insertRow, &F::insertShortcuts, &F::insertParams});
}

int QVFavoriteImp::load(bool byName)
{
    // Both lookup keys report BadArgument when their key is missing. Shortcuts are appended to
    // shortcuts_, each one's parameters are then read, and the first failure stops the remaining
    // reads.
    return RecordSteps::loadSteps(connection_, codes, byName ? !name_.empty() : id_ != 0, BadArgument, [this, byName] {
        int status = loadRow(byName);
        if (status == Success)
            status = loadShortcuts();
        for (QVShortcut& shortcut : shortcuts_) {
            if (status != Success)
                break;
            status = loadParams(shortcut);
        }
        return status;
    });
}

int QVFavoriteImp::update()
{
    using F = QVFavoriteImp;
    // Matches the change token by name, then idByName sets id_ for the writes that follow. Every
    // shortcut and parameter is replaced.
    return RecordSteps::writeSteps(
        connection_, codes, !name_.empty() && textsFit(), this,
        {&F::checkModifyDate, &F::idByName, &F::updateRow, &F::rewriteShortcuts, &F::rewriteParams});
}

int QVFavoriteImp::remove()
{
    using F = QVFavoriteImp;
    // The child rows are deleted before the FAVORITES row.
    return RecordSteps::writeSteps(connection_, codes, !name_.empty(), this,
                                   {&F::idByName, &F::deleteShortcuts, &F::deleteParams, &F::deleteRow});
}

// ---- steps

int QVFavoriteImp::checkName()
{
    return RecordSteps::checkName(connection_, kFavorites, name_, codes);
}

int QVFavoriteImp::newId()
{
    // Draws the id into an int32_t and converts it to unsigned only on success, so a failed draw
    // leaves id_ unchanged.
    int32_t id = 0;
    const int status = RecordSteps::newId(connection_, kKey, kId, id, codes);
    if (status == Success)
        id_ = static_cast<uint32_t>(id);
    return status;
}

int QVFavoriteImp::insertRow()
{
    std::vector<std::string> columns{"NAME", kId};
    RecordSteps::addDateColumns(connection_, columns);
    RWDBInserter insert = connection_.table(kFavorites).inserter(columns);
    insert.set("NAME", name_);
    insert.set(kId, id_);
    RecordSteps::setDateValues(connection_, insert);
    connection_.execute(insert);
    return RecordSteps::executed(connection_, codes);
}

int QVFavoriteImp::insertShortcuts()
{
    RWDBInserter insert = connection_.table(kShortcuts).inserter({kId, "SHORTCUT_ID", "SHORTCUT"});
    // SHORTCUT_ID is the shortcut's position from 0, which loadShortcuts orders by.
    int32_t position = 0;
    for (const QVShortcut& shortcut : shortcuts_) {
        insert.set(kId, id_);
        insert.set("SHORTCUT_ID", position++);
        insert.set("SHORTCUT", shortcut.getName());
        connection_.execute(insert);
        if (connection_.hasError())
            return RepositoryFailure;
        insert.clear();
    }
    return Success;
}

int QVFavoriteImp::insertParams()
{
    RWDBInserter insert = connection_.table(kParams).inserter({kId, "SHORTCUT_ID", "PARAM_NUMBER", "PARAM"});
    int32_t position = 0;
    for (const QVShortcut& shortcut : shortcuts_) {
        int32_t number = 0;
        for (auto p = shortcut.paramsBegin(); p != shortcut.paramsEnd(); ++p) {
            insert.set(kId, id_);
            insert.set("SHORTCUT_ID", position);
            insert.set("PARAM_NUMBER", number++);
            insert.set("PARAM", *p);
            connection_.execute(insert);
            if (connection_.hasError())
                return RepositoryFailure;
            insert.clear();
        }
        // The position advances for every shortcut, including one without parameters, so it stays
        // aligned with insertShortcuts. Example: A with two parameters, B with none and C with one
        // give rows (0,0), (0,1) and (2,0).
        ++position;
    }
    return Success;
}

int QVFavoriteImp::loadRow(bool byName)
{
    RWDBTable t = connection_.table(kFavorites);
    RWDBSelector select = connection_.selector();
    select << t["NAME"] << t[kId] << t["CREATE_DATE"] << t["MODIFY_DATE"];
    select.where(byName ? t["NAME"] == name_ : t[kId] == id_);
    DBSelectorReader reader = connection_.reader(select);
    int rows = 0;
    // Several rows of one name (made outside the server): the last one wins.
    for (;;) {
        const int r = connection_.fetch(reader);
        if (r < 0)
            return RepositoryFailure;
        if (r == 0)
            break;
        name_ = reader["NAME"].asString();
        id_ = reader[kId].asUnsigned();
        createDate_ = RecordSteps::readDate(reader["CREATE_DATE"]);
        modifyDate_ = RecordSteps::readDate(reader["MODIFY_DATE"]);
        modifyDateHash_ = modifyDate_.hash();
        ++rows;
    }
    // An empty result returns NotFound.
    return rows == 0 ? NotFound : Success;
}

int QVFavoriteImp::loadShortcuts()
{
    RWDBTable t = connection_.table(kShortcuts);
    RWDBSelector select = connection_.selector();
    select << t["SHORTCUT_ID"] << t["SHORTCUT"];
    select.where(t[kId] == id_);
    // Positions as stored, so the client gets its shortcuts back in order.
    select.orderBy(t["SHORTCUT_ID"]);
    DBSelectorReader reader = connection_.reader(select);
    for (;;) {
        const int r = connection_.fetch(reader);
        if (r < 0)
            return RepositoryFailure;
        if (r == 0)
            break;
        QVShortcut shortcut(reader["SHORTCUT"].asString());
        // Keeps the stored position, which loadParams uses to select this shortcut's parameters.
        shortcut.setShortcutId(reader["SHORTCUT_ID"].asInt());
        shortcuts_.push_back(shortcut);
    }
    return Success;
}

int QVFavoriteImp::loadParams(QVShortcut& shortcut)
{
    RWDBTable t = connection_.table(kParams);
    RWDBSelector select = connection_.selector();
    select << t["PARAM"];
    select.where(t[kId] == id_ && t["SHORTCUT_ID"] == shortcut.getShortcutId());
    select.orderBy(t["PARAM_NUMBER"]);
    DBSelectorReader reader = connection_.reader(select);
    for (;;) {
        const int r = connection_.fetch(reader);
        if (r < 0)
            return RepositoryFailure;
        if (r == 0)
            break;
        const RWDBValue& param = reader["PARAM"];
        // A NULL parameter comes back as an empty string, so each stored row still holds its
        // place.
        shortcut.addParam(param.isNull() ? std::string() : param.asString());
    }
    return Success;
}

int QVFavoriteImp::checkModifyDate()
{
    RWDBTable t = connection_.table(kFavorites);
    // Finds the stored row by name, because the favourite's name never changes.
    return RecordSteps::checkModifyDate(connection_, t, t["NAME"] == name_, modifyDateHash_, codes);
}

int QVFavoriteImp::idByName()
{
    int32_t id = 0;
    const int status = RecordSteps::idByName(connection_, kFavorites, kId, name_, id, codes);
    id_ = static_cast<uint32_t>(id);
    return status;
}

int QVFavoriteImp::updateRow()
{
    RWDBTable t = connection_.table(kFavorites);
    RWDBUpdater update = t.updater();
    // Only MODIFY_DATE changes, because the name is fixed and the shortcuts are rewritten in their
    // own steps.
    update.set("MODIFY_DATE", rwdbSystemDateTime());
    update.where(t[kId] == id_);
    connection_.execute(update);
    return RecordSteps::executed(connection_, codes);
}

int QVFavoriteImp::rewriteShortcuts()
{
    const int status = deleteShortcuts();
    return status == Success ? insertShortcuts() : status;
}

int QVFavoriteImp::rewriteParams()
{
    const int status = deleteParams();
    return status == Success ? insertParams() : status;
}

int QVFavoriteImp::deleteShortcuts()
{
    RWDBTable t = connection_.table(kShortcuts);
    // Removes every shortcut row of this favourite by id.
    return RecordSteps::deleteRows(connection_, t, t[kId] == id_, codes);
}

int QVFavoriteImp::deleteParams()
{
    RWDBTable t = connection_.table(kParams);
    return RecordSteps::deleteRows(connection_, t, t[kId] == id_, codes);
}

int QVFavoriteImp::deleteRow()
{
    RWDBTable t = connection_.table(kFavorites);
    return RecordSteps::deleteRows(connection_, t, t[kId] == id_, codes);
}
