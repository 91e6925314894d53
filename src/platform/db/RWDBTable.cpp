/*
 * Creates table references and the writers and joins built on them. Each constructed table gets a
 * fresh id from nextTableId, so two tables of the same name are separate references with separate
 * aliases. Writers take the database's dialect, or the fallback one when there is none. Joins are
 * FromNode trees with a table leaf on the right and the earlier table or join on the left.
 */
#include "platform/db/RWDBTable.h"

#include "platform/db/RWDBDeleter.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBJoin.h"
#include "platform/db/RWDBUpdater.h"
#include "platform/db/detail/DatabaseImpl.h"

namespace {
std::shared_ptr<const DBDialect> dialectOf(const std::shared_ptr<rwdb::DatabaseImpl>& db)
{
    return db && db->dialect ? db->dialect : rwdb::fallbackDialect();
}
} // namespace

RWDBTable::RWDBTable(std::shared_ptr<rwdb::DatabaseImpl> db, const std::string& name) : db_(std::move(db))
{
    auto ref = std::make_shared<rwdb::TableRef>();
    ref->name = name;
    ref->id = rwdb::nextTableId();
    ref_ = ref;
}

const std::string& RWDBTable::name() const
{
    // A default-made table has no reference; the static empty string keeps the returned reference
    // valid.
    static const std::string none;
    return ref_ ? ref_->name : none;
}

RWDBColumn RWDBTable::operator[](const std::string& column) const
{
    return RWDBColumn(ref_, column);
}

RWDBInserter RWDBTable::inserter(const std::vector<std::string>& columns) const
{
    return RWDBInserter(dialectOf(db_), ref_, columns);
}

RWDBUpdater RWDBTable::updater() const
{
    return RWDBUpdater(dialectOf(db_), ref_);
}

RWDBDeleter RWDBTable::deleter() const
{
    return RWDBDeleter(dialectOf(db_), ref_);
}

RWDBJoin RWDBJoin::make(rwdb::FromNode::Kind kind, rwdb::FromPtr left, const RWDBTable& right, const RWDBCriterion& on)
{
    auto n = std::make_shared<rwdb::FromNode>();
    n->kind = kind;
    // Chaining nests the left side: inner(inner(a, b, on1), c, on2) renders as "a t1 INNER JOIN b
    // t2 ON ... INNER JOIN c t3 ON ...".
    n->left = std::move(left);
    auto r = std::make_shared<rwdb::FromNode>();
    r->table = right.ref();
    n->right = r;
    n->on = on.node();
    RWDBJoin j;
    j.node_ = n;
    return j;
}

namespace {
rwdb::FromPtr tableNode(const RWDBTable& t)
{
    auto n = std::make_shared<rwdb::FromNode>();
    n->table = t.ref();
    return n;
}
} // namespace

RWDBJoin RWDBJoin::inner(const RWDBTable& l, const RWDBTable& r, const RWDBCriterion& on)
{
    return make(rwdb::FromNode::InnerJoin, tableNode(l), r, on);
}
RWDBJoin RWDBJoin::inner(const RWDBJoin& l, const RWDBTable& r, const RWDBCriterion& on)
{
    return make(rwdb::FromNode::InnerJoin, l.node(), r, on);
}
RWDBJoin RWDBJoin::leftOuter(const RWDBTable& l, const RWDBTable& r, const RWDBCriterion& on)
{
    return make(rwdb::FromNode::LeftOuterJoin, tableNode(l), r, on);
}
RWDBJoin RWDBJoin::leftOuter(const RWDBJoin& l, const RWDBTable& r, const RWDBCriterion& on)
{
    return make(rwdb::FromNode::LeftOuterJoin, l.node(), r, on);
}
