#pragma once
// The order in which the column mapping tries the unique indexes of a table:
// primary keys ("pk" as the first element, id 1) first, then indexes with
// fewer elements. It is a strict weak ordering, so that a stable sort over
// whatever a peer reports is well defined: two primary keys, like two other
// indexes, order by their element counts.
#include "app/korvessa2_0/agent/reply/MetaResultObject.h"

class IndexCompare {
public:
    virtual ~IndexCompare();

    // Whether a comes before b.
    bool operator()(const MetaResultObject& a, const MetaResultObject& b) const;

    // Whether the item's first element is the index type "pk".
    static bool isPrimaryKey(const MetaResultObject& index);
};
