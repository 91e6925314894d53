/*
 * Answers confirm checks one at a time. prepare builds one SELECT keyed by the layout's key slots,
 * plus BEGIN and COMMIT statements. Each check then parses a row image, binds its key values and
 * steps the SELECT at most twice to build the payload. Checks are grouped into read transactions:
 * check opens them and endBatch closes them, by count or by age. The statements and offsets_ are
 * reused across checks, so prepare must succeed before the first check.
 */
#include "agent/ConfirmLookup.h"

#include <cstring>

#include "agent/AgentClock.h"
#include "agent/SqlText.h"
#include "app/korvessa/colcmp.h"

namespace {

std::vector<std::string> namesOf(const TableShape& shape)
{
    std::vector<std::string> names;
    for (const TableColumn& c : shape.columns)
        names.push_back(c.name);
    return names;
}

// Two bytes read as a big-endian unsigned value, the form of the image's count, ids and lengths.
uint16_t getU16(const unsigned char* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

} // namespace

// encoder_ is declared after layout_, so it is built from this object's copy of the layout rather
// than from the argument.
ConfirmLookup::ConfirmLookup(const TableShape& shape, const RowLayout& layout, bool truncateSpaces)
    : shape_(shape), layout_(layout), truncate_(truncateSpaces),
      encoder_(layout_, truncateSpaces, namesOf(shape), shape.name)
{ }

ConfirmLookup::~ConfirmLookup()
{
    // Any open read transaction is committed before its statements are finalized.
    endBatch();
    sqlite3_finalize(stmt_);
    sqlite3_finalize(begin_);
    sqlite3_finalize(commit_);
}

void ConfirmLookup::endBatch()
{
    if (batchChecks_ == 0)
        return;
    // The count is cleared first, so a failed commit still leaves no batch counted; the rollback
    // then returns the connection to autocommit.
    batchChecks_ = 0;
    const int rc = sqlite3_step(commit_);
    sqlite3_reset(commit_);
    if (rc != SQLITE_DONE && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

int ConfirmLookup::batchMillisLeft() const
{
    // Rounded up: 1500 microseconds left gives 2 milliseconds, so a wait of that length reaches
    // the age limit rather than stopping just short of it.
    const int64_t left = batchStarted_ + kBatchMicros - nowMicros();
    return left > 0 ? int((left + 999) / 1000) : 0;
}

bool ConfirmLookup::prepare(AgentDatabase& db, std::string* error)
{
    db_ = db.handle();
    std::string sql = selectFrom(shape_, layout_);
    for (size_t i = 0; i < layout_.keyCount; ++i) {
        const RowSlot& slot = layout_.image[i];
        const TableColumn& column = shape_.columns[slot.position];
        std::string name = quoteIdentifier(column.name);
        std::string p = "?" + std::to_string(i + 1);
        sql += i ? " AND " : " WHERE ";
        // The trimmed form applies only to string and clob slots whose column keeps native order.
        bool trimmed = truncate_ && (slot.format == QVFormat::String || slot.format == QVFormat::Clob) &&
                       isNativeOrder(column.type, slot.format, false);
        // For key 'ab' the range takes 'ab' and 'ab  ', since a blank sorts below '!'; the rtrim
        // test then drops any other byte below '!' that fell inside the range.
        if (trimmed) {
            // Stored values that trim to the key are the key followed by
            // blanks: a range an index can serve, then the exact trim check.
            // A NULL key (a unique index holds any number of them) matches
            // the NULLs, which no comparison with it finds.
            sql += "(" + name + " >= " + p + " AND " + name + " < " + p + " || '!' AND rtrim(" + name +
                   ", ' ') = " + p + " OR " + p + " IS NULL AND " + name + " IS NULL)";
        } else if (isNativeOrder(column.type, slot.format, truncate_)) {
            // IS, unlike =, also matches a NULL key to a NULL value.
            sql += name + " IS " + p;
        } else {
            std::string args = std::to_string(int(slot.format)) + ", " + (truncate_ ? "1" : "0") + ", ";
            // Both sides go through korv_key with the slot's format and the truncate flag, so
            // stored values and the key compare in the same form.
            sql += "korv_key(" + args + name + ") IS korv_key(" + args + p + ")";
        }
    }
    sql += " LIMIT 2";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "BEGIN", -1, &begin_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "COMMIT", -1, &commit_, nullptr) != SQLITE_OK) {
        *error = std::string("Cannot prepare the lookup: ") + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

int ConfirmLookup::check(const unsigned char* image, size_t length, std::string* payload, std::string* error)
{
    if (length < 2) {
        *error = "Row image too short";
        return 1;
    }
    size_t n = getU16(image);
    // The image holds a count n, then n two-byte ids, n two-byte lengths and the values; with n =
    // 3 the values start at byte 14.
    size_t header = 2 + 4 * n;
    if (header > length) {
        *error = "Row image header runs past its length";
        return 1;
    }
    // Offsets of the values, checked against the image's length.
    std::vector<size_t>& offsets = offsets_; // reused: nothing allocated per check once grown
    offsets.resize(n);
    size_t at = header;
    for (size_t i = 0; i < n; ++i) {
        int16_t len = int16_t(getU16(image + 2 + 2 * n + 2 * i));
        offsets[i] = at;
        // A zero length or the NULL marker takes no bytes, so its offset equals that of the next
        // value.
        if (len > 0)
            at += size_t(len);
        else if (len != 0 && len != int16_t(COLCMP_NULL_LENGTH)) {
            *error = "Row image holds a negative length";
            return 1;
        }
        if (at > length) {
            *error = "Row image values run past its length";
            return 1;
        }
    }
    if (batchChecks_ == kBatchChecks || (batchChecks_ > 0 && nowMicros() - batchStarted_ >= kBatchMicros))
        endBatch();
    // A batch is begun only when none is counted and the connection is outside any transaction.
    if (batchChecks_ == 0 && sqlite3_get_autocommit(db_)) {
        // A deferred begin: the first lookup takes the shared lock.
        sqlite3_step(begin_);
        sqlite3_reset(begin_);
        batchStarted_ = nowMicros();
    }
    // Only checks run inside a transaction are counted; with none open, each lookup runs on its
    // own and batchChecks_ stays 0.
    if (!sqlite3_get_autocommit(db_))
        ++batchChecks_;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    for (size_t k = 0; k < layout_.keyCount; ++k) {
        const RowSlot& slot = layout_.image[k];
        size_t found = n;
        // Ids of 0xFFFF never match; when an id repeats, the last position holding it wins.
        for (size_t i = 0; i < n; ++i) {
            uint16_t id = getU16(image + 2 + 2 * i);
            if (id != 0xFFFF && id == slot.position)
                found = i;
        }
        if (found == n) {
            *error = "Row image lacks the key column " + shape_.columns[slot.position].name;
            return 1;
        }
        int16_t len = int16_t(getU16(image + 2 + 2 * n + 2 * found));
        int bind = int(k + 1);
        const char* value = reinterpret_cast<const char*>(image + offsets[found]);
        int bytes = len > 0 ? len : 0;
        if (len == int16_t(COLCMP_NULL_LENGTH)) {
            sqlite3_bind_null(stmt_, bind);
        } else if (slot.format == QVFormat::Float) {
            if (bytes != 8) {
                *error = "A float key value is not 8 bytes";
                return 1;
            }
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = (bits << 8) | static_cast<unsigned char>(value[i]);
            double d;
            memcpy(&d, &bits, 8);
            sqlite3_bind_double(stmt_, bind, d);
        } else if ((slot.format == QVFormat::Blob || slot.format == QVFormat::Binary) &&
                   shape_.columns[slot.position].type.type->typenum == 2004) {
            // SQLITE_STATIC binds without copying, so the image must stay alive until the step is
            // done and the bindings are cleared.
            sqlite3_bind_blob(stmt_, bind, value, bytes, SQLITE_STATIC);
        } else {
            sqlite3_bind_text(stmt_, bind, value, bytes, SQLITE_STATIC);
        }
    }
    payload->assign(6, '\0');
    (*payload)[0] = 'N';
    (*payload)[1] = 'N';
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        (*payload)[1] = 'Y';
        if (!encoder_.encode(stmt_, true)) {
            *error = encoder_.error();
            sqlite3_reset(stmt_);
            return 4;
        }
        const std::string_view image = encoder_.image();
        payload->append(image.data(), image.size());
        // This second step only tells whether another row shares the key; its values are not
        // encoded.
        rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            (*payload)[0] = 'D';
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        *error = std::string("Database error: ") + sqlite3_errmsg(db_);
        sqlite3_reset(stmt_);
        return 2;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_); // the bound bytes belong to the caller's image
    return 0;
}
