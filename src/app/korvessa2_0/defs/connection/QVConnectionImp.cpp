/*
 * Stores, reads and deletes one connection across three tables: CONNECTIONS holds one row per
 * connection, CONNECTION_PARAMS holds one row per attribute, and CONNECTION_TYPE_MAPPINGS holds
 * one row per datatype format. Each entry point gives RecordSteps a precondition and an ordered
 * list of step methods, and every step returns a Status code. The steps share the body's fields,
 * and they depend on one another through id_, modifyDateHash_ and the
 * keepPassword_/storedPassword_ pair. The password attribute is encrypted under the connection id
 * when written and decrypted when loaded. An update that gives no password keeps the stored one.
 */
#include "app/korvessa2_0/defs/connection/QVConnectionImp.h"

#include <cstdio>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/defs/connection/ConnectionKeyCheck.h"
#include "app/korvessa2_0/defs/connection/ConnectionPasswordCipher.h"
#include "app/korvessa2_0/defs/connection/UnknownConnectionType.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"
#include "platform/db/RWDBFunctions.h"

namespace {

const char* const kConnections = "CONNECTIONS";
const char* const kParams = "CONNECTION_PARAMS";
const char* const kMappings = "CONNECTION_TYPE_MAPPINGS";
const char* const kKey = "CONNECTION_KEY";
const char* const kId = "CONNECTION_ID";

// The password attribute's own value is compared with PARAM_ID when keepStoredPassword looks for
// the stored password row.
const int32_t kPasswordId = QVConnection::Password;

// A precision or scale that does not apply is stored as NULL.
RWDBExpr numberOrNull(bool applies, int32_t value)
{
    // Used for PREC and SCALE: numberOrNull(false, 5) writes NULL and numberOrNull(true, 5) writes
    // 5, and loadTypeMappings reads NULL back as absent.
    return applies ? RWDBExpr(value) : RWDBExpr();
}

} // namespace

// The table of Status values that every RecordSteps helper reports through; aggregate
// initialisation fills RecordCodes' members in their declared order.
const RecordCodes QVConnectionImp::codes = {Referenced,        NotFound,    BadArgument,
                                            RepositoryFailure, MoreThanOne, NoKeyRow};

// Both constructors stamp both dates with the current time, so a body that has never been loaded
// reports now until loadRow overwrites them; this one leaves connection_ default-constructed.
QVConnectionImp::QVConnectionImp() : createDate_(RWDateTime::now()), modifyDate_(RWDateTime::now())
{ }

QVConnectionImp::QVConnectionImp(const DBConnection& connection)
    : connection_(connection), createDate_(RWDateTime::now()), modifyDate_(RWDateTime::now())
{ }

QVConnectionImp::~QVConnectionImp() = default;

// Checks the lengths that the rows will actually hold, which for the password is the encrypted
// form rather than the plain text.
bool QVConnectionImp::textsFit() const
{
    using R = RecordSteps;
    if (!R::fits(name_, R::kNameLength) || !R::fits(mgrName_, R::kNameLength) || !R::fits(type_, R::kNameLength) ||
        !R::fits(description_, R::kDescriptionLength))
        return false;
    for (const auto& [attribute, value] : attributes_) {
        if (attribute == QVConnection::Password) {
            // storedLength converts the plain length into the length of its encrypted form, so a
            // password that fits only before encryption is refused here and not by the database.
            if (ConnectionPasswordCipher::storedLength(value.size()) > R::kValueLength)
                return false;
        } else if (!R::fits(value, R::kValueLength)) {
            return false;
        }
    }
    // Only the mapping name and the timezone are text columns; format, precision and scale are
    // stored as numbers.
    for (const auto& [name, format] : datatypeFormats_)
        if (!R::fits(name, R::kNameLength) || !R::fits(format.getTimezone(), R::kNameLength))
            return false;
    return true;
}

// ---- entry points

int QVConnectionImp::create()
{
    using C = QVConnectionImp;
    // Clears any password kept by an earlier update on this body, so that it cannot reach the new
    // rows; the precondition accepts only a body with a name, no change token and no id.
    keepPassword_ = false;
    // checkName runs before newId so that a duplicate name draws no id, and insertRow runs before
    // the child rows that carry the new id_.
    return RecordSteps::writeSteps(
        connection_, codes, !name_.empty() && modifyDateHash_ == 0 && id_ == 0 && textsFit(), this,
        {&C::checkName, &C::newId, &C::insertRow, &C::insertAttributes, &C::insertTypeMappings});
}

int QVConnectionImp::load(bool byName, bool withDetails)
{
    // The precondition follows the lookup key: a non-empty name, or a non-zero id. Details are
    // read only on request, and detailsLoaded_ is set only when both detail reads succeed. The
    // rows read are merged by key into the existing attributes_ and datatypeFormats_.
    return RecordSteps::loadSteps(connection_, codes, byName ? !name_.empty() : id_ != 0,
                                  byName ? NotFound : BadArgument, [this, byName, withDetails] {
                                      int status = loadRow(byName);
                                      if (status == Success && withDetails) {
                                          status = loadAttributes();
                                          if (status == Success)
                                              status = loadTypeMappings();
                                          if (status == Success)
                                              detailsLoaded_ = true;
                                      }
                                      return status;
                                  });
}

int QVConnectionImp::update()
{
    using C = QVConnectionImp;
    // keepPassword_ starts false, and only keepStoredPassword may set it again during this update.
    keepPassword_ = false;
    // checkModifyDate and checkType guard the row before anything is written. keepStoredPassword
    // must come before updateRow and rewriteAttributes, because both storedAttributeCount and
    // attributeRows read keepPassword_.
    return RecordSteps::writeSteps(connection_, codes, !name_.empty() && textsFit(), this,
                                   {&C::checkModifyDate, &C::checkType, &C::keepStoredPassword, &C::updateRow,
                                    &C::rewriteAttributes, &C::rewriteTypeMappings});
}

int QVConnectionImp::remove()
{
    using C = QVConnectionImp;
    // idByName fills id_ from the stored row. Jobs and groups that name the connection as source
    // or target block the delete, and the child rows go before the CONNECTIONS row.
    return RecordSteps::writeSteps(
        connection_, codes, !name_.empty(), this,
        {&C::idByName, &C::checkJobs, &C::checkGroups, &C::deleteAttributes, &C::deleteTypeMappings, &C::deleteRow});
}

// ---- steps

int QVConnectionImp::checkName()
{
    return RecordSteps::checkName(connection_, kConnections, name_, codes);
}

int QVConnectionImp::newId()
{
    return RecordSteps::newId(connection_, kKey, kId, id_, codes);
}

std::string QVConnectionImp::storedType() const
{
    // A connection without a type is stored as kUnknownConnectionType rather than as an empty
    // TYPE.
    return type_.empty() ? kUnknownConnectionType : type_;
}

size_t QVConnectionImp::storedAttributeCount() const
{
    const bool passwordAbsent = attributes_.count(QVConnection::Password) == 0;
    // A password kept from the repository adds one row only when attributes_ has no password
    // entry. With an empty password entry, attributeRows overwrites that entry instead. Example:
    // three attributes with no password plus a kept one give 4.
    return attributes_.size() + (keepPassword_ && passwordAbsent ? 1 : 0);
}

int QVConnectionImp::insertRow()
{
    std::vector<std::string> columns{"NAME",        "CONNECTION_ID",     "TYPE", "MGR_NAME", "PORT",
                                     "DESCRIPTION", "NUM_CONNECT_PARAMS"};
    // addDateColumns appends the date column names, and setDateValues below fills them for the
    // same inserter.
    RecordSteps::addDateColumns(connection_, columns);
    RWDBInserter insert = connection_.table(kConnections).inserter(columns);
    insert.set("NAME", name_);
    insert.set(kId, id_);
    insert.set("TYPE", storedType());
    insert.set("MGR_NAME", mgrName_);
    insert.set("PORT", port_);
    insert.set("DESCRIPTION", RecordSteps::textOrNull(description_));
    // Matches the number of CONNECTION_PARAMS rows that insertAttributes writes.
    insert.set("NUM_CONNECT_PARAMS", static_cast<int32_t>(storedAttributeCount()));
    RecordSteps::setDateValues(connection_, insert);
    connection_.execute(insert);
    return RecordSteps::executed(connection_, codes);
}

int QVConnectionImp::attributeRows(std::vector<DetailEntry>& rows)
{
    // Works on a copy, so the kept stored password never enters attributes_ itself.
    QVConnection::Attributes stored = attributes_;
    if (keepPassword_)
        stored[QVConnection::Password] = storedPassword_;
    // PARAM_NUMBER counts from 0 in map key order, and loadAttributes reads the rows back in that
    // order.
    int32_t position = 0;
    for (const auto& [attribute, value] : stored) {
        DetailEntry e;
        e.paramNumber = position++;
        e.paramId = QVConnection::fromAttribute(attribute);
        e.isString = QVConnection::isStringAttribute(attribute);
        e.value = value;
        // A kept password that is already encrypted is written unchanged, while a plain stored one
        // or a new one is encrypted. The key uses id_, so create must have run newId first.
        const bool encrypt = attribute == QVConnection::Password && !value.empty() &&
                             !(keepPassword_ && ConnectionPasswordCipher::isEncrypted(value));
        if (encrypt) {
            std::string error;
            if (!ConnectionPasswordCipher::encrypt(value, id_, e.value, error)) {
                Logger::log(logger, Logger::Error, 0, "%s", error.c_str());
                // One failed encryption ends the whole step with RepositoryFailure, and the rows
                // gathered so far are not written.
                return RepositoryFailure;
            }
        }
        rows.push_back(std::move(e));
    }
    return Success;
}

int QVConnectionImp::insertAttributes()
{
    std::vector<DetailEntry> rows;
    int status = attributeRows(rows);
    if (status != Success)
        return status;
    return RecordSteps::insertDetails(connection_, kParams, kId, id_, true, rows, codes);
}

int QVConnectionImp::insertTypeMappings()
{
    // One inserter serves every mapping: it is filled, executed and cleared for each row, and the
    // first database error stops the loop.
    RWDBInserter insert =
        connection_.table(kMappings).inserter({kId, "DATATYPE_NAME", "FORMAT", "PREC", "SCALE", "TIMEZONE"});
    for (const auto& [name, format] : datatypeFormats_) {
        insert.set(kId, id_);
        insert.set("DATATYPE_NAME", name);
        // Stored as the number that fromFormat gives; loadTypeMappings maps it back with toFormat.
        insert.set("FORMAT", fromFormat(format.getFormat()));
        insert.set("PREC", numberOrNull(format.hasPrecision(), format.getPrecision()));
        insert.set("SCALE", numberOrNull(format.hasScale(), format.getScale()));
        insert.set("TIMEZONE", RecordSteps::textOrNull(format.getTimezone()));
        connection_.execute(insert);
        if (connection_.hasError())
            return RepositoryFailure;
        insert.clear();
    }
    return Success;
}

int QVConnectionImp::loadRow(bool byName)
{
    RWDBTable t = connection_.table(kConnections);
    RWDBSelector select = connection_.selector();
    select << t["NAME"] << t[kId] << t["TYPE"] << t["MGR_NAME"] << t["PORT"] << t["DESCRIPTION"] << t["CREATE_DATE"]
           << t["MODIFY_DATE"];
    // Selects by NAME or by CONNECTION_ID, whichever key load was given.
    select.where(byName ? t["NAME"] == name_ : t[kId] == id_);
    return RecordSteps::readOneRow(
        connection_, select,
        [this](const DBSelectorReader& row) {
            name_ = row["NAME"].asString();
            id_ = row[kId].asInt();
            type_ = row["TYPE"].asString();
            mgrName_ = row["MGR_NAME"].asString();
            port_ = row["PORT"].asInt();
            // A NULL description leaves description_ as it was.
            if (!row["DESCRIPTION"].isNull())
                description_ = row["DESCRIPTION"].asString();
            createDate_ = RecordSteps::readDate(row["CREATE_DATE"]);
            modifyDate_ = RecordSteps::readDate(row["MODIFY_DATE"]);
            // This hash is the change token that checkModifyDate compares on the next update.
            modifyDateHash_ = modifyDate_.hash();
        },
        codes);
}

int QVConnectionImp::loadAttributes()
{
    RWDBTable t = connection_.table(kParams);
    RWDBSelector select = connection_.selector();
    select << t["PARAM_ID"] << t["INT_VAL"] << t["STR_VAL"];
    select.where(t[kId] == id_);
    // Ordered by PARAM_NUMBER, so the rows come back in the order attributeRows numbered them.
    select.orderBy(t["PARAM_NUMBER"]);
    DBSelectorReader reader = connection_.reader(select);
    for (;;) {
        int r = connection_.fetch(reader);
        if (r < 0)
            return RepositoryFailure;
        if (r == 0)
            break;
        QVConnection::QVConnectionAttribute attribute = QVConnection::toAttribute(reader["PARAM_ID"].asInt());
        // Rows whose PARAM_ID maps to no attribute are skipped.
        if (attribute == QVConnection::NoAttribute)
            continue;
        const RWDBValue& str = reader["STR_VAL"];
        std::string text = str.isNull() ? std::string() : str.asString();
        if (!QVConnection::isStringAttribute(attribute)) {
            const RWDBValue& number = reader["INT_VAL"];
            // Numeric attributes are held as decimal text taken from INT_VAL, so an INT_VAL of
            // 1521 becomes "1521" and a NULL becomes "0".
            text = std::to_string(number.isNull() ? 0 : static_cast<long long>(number.asLong()));
        } else if (attribute == QVConnection::Password && !text.empty()) {
            std::string password, error;
            if (!ConnectionPasswordCipher::decrypt(text, id_, password, error)) {
                // Once per connection: a key that reads none of them was
                // reported at start-up already.
                if (ConnectionKeyCheck::firstReportFor(id_))
                    Logger::log(logger, Logger::Error, 0, "The logon password of connection '%s' could not be read: %s",
                                name_.c_str(), error.c_str());
                // A password that cannot be decrypted is dropped and the load still succeeds, so
                // the connection arrives without a password.
                attributes_.erase(attribute);
                continue;
            }
            text = std::move(password);
        }
        attributes_[attribute] = std::move(text);
    }
    return Success;
}

int QVConnectionImp::loadTypeMappings()
{
    RWDBTable t = connection_.table(kMappings);
    RWDBSelector select = connection_.selector();
    select << t["DATATYPE_NAME"] << t["FORMAT"] << t["PREC"] << t["SCALE"] << t["TIMEZONE"];
    select.where(t[kId] == id_);
    DBSelectorReader reader = connection_.reader(select);
    for (;;) {
        int r = connection_.fetch(reader);
        if (r < 0)
            return RepositoryFailure;
        if (r == 0)
            break;
        // A mapping row without a datatype name is skipped.
        if (reader["DATATYPE_NAME"].isNull())
            continue;
        // Starts with no precision, scale or timezone; each one is switched on below only when a
        // usable value is stored.
        QVFormat format(toFormat(reader["FORMAT"].asInt()), false, false, false);
        // A stored -1 is an absent precision or scale, as NULL is.
        const RWDBValue& precision = reader["PREC"];
        if (!precision.isNull() && precision.asInt() != -1) {
            format.setHasPrecision(true);
            format.setPrecision(precision.asInt());
        }
        const RWDBValue& scale = reader["SCALE"];
        if (!scale.isNull() && scale.asInt() != -1) {
            format.setHasScale(true);
            format.setScale(scale.asInt());
        }
        const RWDBValue& timezone = reader["TIMEZONE"];
        if (!timezone.isNull()) {
            format.setHasTimezone(true);
            format.setTimezone(timezone.asString());
        }
        // A repeated datatype name replaces the earlier entry, so the last row read wins.
        datatypeFormats_.insert_or_assign(reader["DATATYPE_NAME"].asString(), format);
    }
    return Success;
}

int QVConnectionImp::checkModifyDate()
{
    return RecordSteps::checkModifyDate(connection_, kConnections, kId, name_, modifyDateHash_, id_, codes);
}

int QVConnectionImp::checkType()
{
    RWDBTable t = connection_.table(kConnections);
    RWDBSelector select = connection_.selector();
    select << t["TYPE"];
    // Every row of this name must carry the body's TYPE. One mismatch returns TypeChanged, and no
    // row at all returns NotFound.
    select.where(t["NAME"] == name_);
    DBSelectorReader reader = connection_.reader(select);
    int rows = 0;
    for (;;) {
        int r = connection_.fetch(reader);
        if (r < 0)
            return RepositoryFailure;
        if (r == 0)
            break;
        ++rows;
        if (reader["TYPE"].asString() != type_)
            return TypeChanged;
    }
    return rows == 0 ? NotFound : Success;
}

int QVConnectionImp::keepStoredPassword()
{
    auto given = attributes_.find(QVConnection::Password);
    // A non-empty password given by the client replaces the stored one, so nothing is kept.
    if (given != attributes_.end() && !given->second.empty())
        return Success;
    RWDBTable t = connection_.table(kParams);
    RWDBSelector select = connection_.selector();
    select << t["STR_VAL"];
    select.where(t[kId] == id_ && t["PARAM_ID"] == kPasswordId);
    DBSelectorReader reader = connection_.reader(select);
    for (;;) {
        int r = connection_.fetch(reader);
        if (r < 0)
            return RepositoryFailure;
        if (r == 0)
            break;
        const RWDBValue& value = reader["STR_VAL"];
        // A NULL or empty stored password leaves keepPassword_ false. If several rows match, the
        // last non-empty one is kept.
        if (value.isNull() || value.asString().empty())
            continue;
        keepPassword_ = true;
        storedPassword_ = value.asString();
    }
    return Success;
}

int QVConnectionImp::updateRow()
{
    RWDBTable t = connection_.table(kConnections);
    RWDBUpdater update = t.updater();
    // NAME and TYPE are not written. MODIFY_DATE moves to the database's current time, so the
    // stored date that tokens are checked against changes.
    update.set("MGR_NAME", mgrName_);
    update.set("PORT", port_);
    update.set("DESCRIPTION", RecordSteps::textOrNull(description_));
    update.set("MODIFY_DATE", rwdbSystemDateTime());
    update.set("NUM_CONNECT_PARAMS", static_cast<int32_t>(storedAttributeCount()));
    update.where(t[kId] == id_);
    connection_.execute(update);
    return RecordSteps::executed(connection_, codes);
}

int QVConnectionImp::rewriteAttributes()
{
    // Replaces all attribute rows with a delete followed by an insert; a connection found invalid
    // after a successful insert still counts as RepositoryFailure.
    int status = deleteAttributes();
    if (status == Success)
        status = insertAttributes();
    if (status == Success && !connection_.isValid())
        status = RepositoryFailure;
    return status;
}

int QVConnectionImp::rewriteTypeMappings()
{
    int status = deleteTypeMappings();
    return status == Success ? insertTypeMappings() : status;
}

int QVConnectionImp::checkJobs()
{
    // The connection may be referenced as either the source or the target of a job, so both
    // columns are checked, and the first hit stops the remove.
    int status = RecordSteps::checkReferences(connection_, "JOBS", "SRC_CONN_ID", id_, codes);
    if (status == Success)
        status = RecordSteps::checkReferences(connection_, "JOBS", "TARG_CONN_ID", id_, codes);
    return status;
}

int QVConnectionImp::checkGroups()
{
    int status = RecordSteps::checkReferences(connection_, "GROUPS", "SRC_CONN_ID", id_, codes);
    if (status == Success)
        status = RecordSteps::checkReferences(connection_, "GROUPS", "TARG_CONN_ID", id_, codes);
    return status;
}

int QVConnectionImp::idByName()
{
    // Gives remove the stored id for the name, so the reference checks and deletes do not rely on
    // the id_ held by the body.
    return RecordSteps::idByName(connection_, kConnections, kId, name_, id_, codes);
}

int QVConnectionImp::deleteAttributes()
{
    return RecordSteps::deleteRows(connection_, kParams, kId, id_, codes);
}

int QVConnectionImp::deleteTypeMappings()
{
    return RecordSteps::deleteRows(connection_, kMappings, kId, id_, codes);
}

int QVConnectionImp::deleteRow()
{
    // Runs last in remove, after the attribute and mapping rows that carry the same id are gone.
    return RecordSteps::deleteRows(connection_, kConnections, kId, id_, codes);
}
