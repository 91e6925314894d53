#pragma once
// Internal statement tree shared by the builder classes and the renderer.
// Nodes are immutable once built and shared between copies of a statement.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/RWDBValue.h"

class DBDialect;

namespace rwdb {

// One reference to a table: every RWDBTable made by the database is a distinct
// reference and so gets its own correlation name in a statement.
struct TableRef {
    std::string name;
    uint64_t id = 0;
};
using TableRefPtr = std::shared_ptr<const TableRef>;

struct SelectData;
using SelectPtr = std::shared_ptr<const SelectData>;

enum class Func { TrimTrailing, Count, CountAll, Max, Min, Sum, SystemDateTime, CurrentUser, SystemUser };

struct ExprNode {
    enum Kind { Column, Value, Function, Binary, SubSelect } kind = Value;
    TableRefPtr table; // Column (may be null: column of no table)
    std::string name; // Column name, or the operator of Binary
    RWDBValue value; // Value
    Func func = Func::Count;
    std::vector<std::shared_ptr<const ExprNode>> args;
    SelectPtr select; // SubSelect
};
using ExprPtr = std::shared_ptr<const ExprNode>;

struct CritNode {
    enum Kind { Compare, And, Or, Not, IsNull, IsNotNull, Exists, InSelect, InList } kind = Compare;
    std::string op; // Compare: "=", "<>", "<", "<=", ">", ">="
    ExprPtr left, right; // Compare, IsNull, InSelect, InList (left)
    std::shared_ptr<const CritNode> a, b; // And, Or, Not (a)
    SelectPtr select; // Exists, InSelect
    std::vector<RWDBValue> values; // InList
};
using CritPtr = std::shared_ptr<const CritNode>;

struct FromNode {
    enum Kind { Table, InnerJoin, LeftOuterJoin } kind = Table;
    TableRefPtr table; // Table
    std::shared_ptr<const FromNode> left; // joins
    std::shared_ptr<const FromNode> right;
    CritPtr on;
};
using FromPtr = std::shared_ptr<const FromNode>;

struct SelectItem {
    ExprPtr expr;
    std::string alias;
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

struct SelectData {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<FromPtr> from;
    CritPtr where;
    std::vector<OrderItem> order;
    std::vector<SelectPtr> unions;
};

// The name under which a select item is read back: its alias, else the column
// name, else empty.
std::string itemName(const SelectItem& item);

} // namespace rwdb
