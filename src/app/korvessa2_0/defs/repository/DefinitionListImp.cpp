/*
 * Runs the batch cycle every definition list shares: open only checks the connection and marks the
 * list open, and each fetchRows takes a fresh connection from the persistence, opens a cursor on
 * the subclass query, hands each row to the subclass callback and ends the batch. lastName_,
 * positioned_ and done_ carry the position from one batch to the next.
 */
#include "app/korvessa2_0/defs/repository/DefinitionListImp.h"

#include <utility>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"

namespace {

const int kNullColumn = 1;

} // namespace

DefinitionListImp::DefinitionListImp(const DBConnection& connection, std::string className)
    : DefinitionListImp(connection, std::move(className), StateCodes())
{ }

DefinitionListImp::DefinitionListImp(const DBConnection& connection, std::string className, StateCodes codes)
    : connection_(connection), persistence_(connection.getPersistence()), className_(std::move(className)),
      codes_(codes)
{ }

DefinitionListImp::~DefinitionListImp() = default;

int DefinitionListImp::open()
{
    // A list opens once; a second open answers notOpen.
    if (!RecordSteps::isSet(connection_) || open_)
        return codes_.notOpen;
    if (!connection_.isValid())
        return codes_.noRepository;
    open_ = true;
    // Nothing is read until the first batch; the connection goes back now.
    endBatch();
    return 0;
}

void DefinitionListImp::endBatch()
{
    cursor_ = DBSelectorCursor();
    connection_ = DBConnection();
}

int DefinitionListImp::close()
{
    if (!open_)
        return codes_.notOpen;
    open_ = false;
    return 0;
}

void DefinitionListImp::fetchRows(int n, const std::function<RowResult()>& onRow)
{
    if (!open_) {
        lastStatus_ = codes_.notOpen;
        return;
    }
    // A finished list or a non-positive n returns without changing lastStatus_.
    if (done_ || n <= 0)
        return;
    // The pool is reached through the persistence kept at construction, since connection_ is
    // emptied between batches.
    connection_ = DBConnection(persistence_);
    if (!connection_.isValid()) {
        lastStatus_ = codes_.noRepository;
        endBatch();
        return;
    }
    cursor_ = connection_.cursor(query(positioned_ ? &lastName_ : nullptr));
    bindBuffers(cursor_);
    int taken = 0;
    while (taken < n) {
        const int fetched = connection_.fetch(cursor_);
        if (fetched == 1) {
            done_ = true;
            break;
        }
        if (fetched < 0) {
            lastStatus_ = codes_.noRepository;
            break;
        }
        // The schema is taken once, from the first row ever fetched.
        if (schema_.isEmpty())
            schema_ = cursor_.schema();
        const RowResult result = onRow();
        // The next batch starts after this row, taken, passed over or not
        // readable (NAME, the first column of every list, is never NULL).
        if (!cursor_.isNull(static_cast<size_t>(0))) {
            lastName_ = rowName();
            positioned_ = true;
        }
        if (result == Stop) {
            lastStatus_ = kNullColumn;
            break;
        }
        if (result == Take)
            ++taken;
    }
    // Every path that opened a cursor ends here, so no connection is kept between batches.
    endBatch();
}

void DefinitionListImp::dump()
{
    Logger::log(logger, Logger::Info, 0, "======================================");
    Logger::log(logger, Logger::Info, 0, "%s", className_.c_str());
}
