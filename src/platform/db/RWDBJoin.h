#pragma once
// An explicit join for a selector's table list: inner or left outer, with its
// ON condition. Joins nest on the left.
#include "platform/db/RWDBCriterion.h"
#include "platform/db/RWDBTable.h"

class RWDBJoin {
public:
    static RWDBJoin inner(const RWDBTable& left, const RWDBTable& right, const RWDBCriterion& on);
    static RWDBJoin inner(const RWDBJoin& left, const RWDBTable& right, const RWDBCriterion& on);
    static RWDBJoin leftOuter(const RWDBTable& left, const RWDBTable& right, const RWDBCriterion& on);
    static RWDBJoin leftOuter(const RWDBJoin& left, const RWDBTable& right, const RWDBCriterion& on);

    const rwdb::FromPtr& node() const { return node_; }

private:
    static RWDBJoin make(rwdb::FromNode::Kind kind, rwdb::FromPtr left, const RWDBTable& right,
                         const RWDBCriterion& on);
    rwdb::FromPtr node_;
};
