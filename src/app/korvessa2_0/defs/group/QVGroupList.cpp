/*
 * Implements the group list. query builds one select of GROUPS left-joined twice to CONNECTIONS,
 * bindBuffers binds every column by position into the body's buffers, and fetch turns each row
 * into a QVGroup with its connections filled. DefinitionListImp drives the cursor, calling fetch's
 * per-row lambda, which answers Skip, Stop or Take. QVGroupList forwards to its body, and
 * QVGroupListHolder owns a list until release hands the pointer on.
 */
#include "app/korvessa2_0/defs/group/QVGroupList.h"

#include "app/korvessa2_0/defs/group/QVGroupListImp.h"

namespace {

// Positions of the query's columns.
enum : size_t {
    // These positions must follow the select order in query: the group columns take 0 to 6.
    kName = 0,
    kGroupId,
    kSrcConnId,
    kTargConnId,
    kStatus,
    kDescription,
    kNumComparePairs,
    kSrcConnection, // seven columns per side, source first
    // The source side takes 7 to 13 and the target side starts at 7 + 7 = 14, ending at 20.
    kTargConnection = kSrcConnection + 7
};
// Offsets within a side's columns.
enum : size_t { kConnName = 0, kConnType, kConnMgrName, kConnPort, kConnDescription };

DefinitionListImp::StateCodes groupListCodes()
{
    DefinitionListImp::StateCodes codes;
    codes.notOpen = 3;
    codes.noRepository = 2;
    return codes;
}

} // namespace

QVGroupListImp::QVGroupListImp(const DBConnection& connection)
    : DefinitionListImp(connection, "QVGroupList", groupListCodes())
{ }

QVGroupListImp::~QVGroupListImp() = default;

RWDBSelector QVGroupListImp::query(const std::string* after)
{
    RWDBTable g = connection_.table("GROUPS");
    RWDBTable s = connection_.table("CONNECTIONS");
    // CONNECTIONS appears twice so that each side joins its own copy.
    RWDBTable t = connection_.table("CONNECTIONS");
    RWDBSelector select = connection_.selector();
    // Outer joins: a group without a stored connection on a side is listed too.
    select.from(RWDBJoin::leftOuter(RWDBJoin::leftOuter(g, s, g["SRC_CONN_ID"] == s["CONNECTION_ID"]), t,
                                    g["TARG_CONN_ID"] == t["CONNECTION_ID"]));
    select << g["NAME"] << g["GROUP_ID"] << g["SRC_CONN_ID"] << g["TARG_CONN_ID"] << g["STATUS"] << g["DESCRIPTION"]
           << g["NUM_COMPARE_PAIRS"];
    // Each side's seven columns come in the order of the offsets below, with the two dates last at
    // offsets 5 and 6.
    for (const RWDBTable* side : {&s, &t})
        select << (*side)["NAME"] << (*side)["TYPE"] << (*side)["MGR_NAME"] << (*side)["PORT"] << (*side)["DESCRIPTION"]
               << (*side)["CREATE_DATE"] << (*side)["MODIFY_DATE"];
    // With after set, only names greater than it are selected; together with the NAME order, the
    // query picks up past that name.
    if (after)
        select.where(g["NAME"] > *after);
    select.orderBy(g["NAME"]);
    return select;
}

void QVGroupListImp::bindConnection(DBSelectorCursor& cursor, size_t first, ConnectionBuffers& buffers)
{
    cursor.bind(first + kConnName, &buffers.name);
    cursor.bind(first + kConnType, &buffers.type);
    cursor.bind(first + kConnMgrName, &buffers.mgrName);
    cursor.bind(first + kConnPort, &buffers.port);
    cursor.bind(first + kConnDescription, &buffers.description);
    // Offsets 5 and 6 have no named constant; they are the create and modify dates, matching the
    // select order.
    cursor.bind(first + 5, &buffers.createDate);
    cursor.bind(first + 6, &buffers.modifyDate);
}

void QVGroupListImp::bindBuffers(DBSelectorCursor& cursor)
{
    // Every column by position: the connection columns repeat the group's names.
    cursor.bind(kName, &groupName_);
    cursor.bind(kGroupId, &groupId_);
    cursor.bind(kSrcConnId, &srcConnId_);
    cursor.bind(kTargConnId, &targConnId_);
    cursor.bind(kStatus, &groupStatus_);
    cursor.bind(kDescription, &groupDescription_);
    cursor.bind(kNumComparePairs, &groupNumComparePairs_);
    bindConnection(cursor, kSrcConnection, src_);
    bindConnection(cursor, kTargConnection, targ_);
}

void QVGroupListImp::takeConnection(size_t first, unsigned long id, const ConnectionBuffers& buffers,
                                    QVConnection& connection) const
{
    // Either an id of 0 or a NULL name, which the outer join gives for a connection that is not
    // stored, leaves the connection as it is.
    if (id == 0 || isNull(first + kConnName))
        return;
    connection.setName(buffers.name);
    // The unsigned column value is narrowed to the int32_t id.
    connection.setId(static_cast<int32_t>(id));
    connection.setType(buffers.type);
    connection.setMgrName(buffers.mgrName);
    connection.setPort(buffers.port);
    if (!isNull(first + kConnDescription))
        connection.setDescription(buffers.description);
    connection.setCreateDate(buffers.createDate);
    connection.setModifyDate(buffers.modifyDate);
    // The token is the hash of the listed MODIFY_DATE, the same value a connection load would set.
    connection.setModifyDateHash(buffers.modifyDate.hash());
}

std::list<QVGroup> QVGroupListImp::fetch(int n)
{
    std::list<QVGroup> result;
    fetchRows(n, [&] {
        // The id test comes before the name test, so a row with GROUP_ID 0 is passed over even
        // when its name is NULL.
        if (groupId_ == 0)
            return Skip;
        if (isNull(kName))
            return Stop;
        // Each listed group, and its two connections, uses the list's repository connection.
        QVGroup group(connection_);
        group.setName(groupName_);
        group.setId(static_cast<int32_t>(groupId_));
        // Ids are set before takeConnection, so a side whose connection is not stored still
        // carries the stored id.
        group.getSrcConnection().setId(static_cast<int32_t>(srcConnId_));
        group.getTargConnection().setId(static_cast<int32_t>(targConnId_));
        group.setStatus(static_cast<int32_t>(groupStatus_));
        if (!isNull(kDescription))
            group.setDescription(groupDescription_);
        group.setNumComparePairs(groupNumComparePairs_);
        takeConnection(kSrcConnection, srcConnId_, src_, group.getSrcConnection());
        takeConnection(kTargConnection, targConnId_, targ_, group.getTargConnection());
        // The list holds a copy of the handle, which shares the group's body.
        result.push_back(group);
        return Take;
    });
    return result;
}

QVGroupList::QVGroupList(const DBConnection& connection) : HandleObj(new QVGroupListImp(connection))
{ }
QVGroupList::QVGroupList(const HandleObj& list) : HandleObj(list)
{ }
QVGroupList::~QVGroupList() = default;

QVGroupListImp& QVGroupList::imp() const
{
    return static_cast<QVGroupListImp&>(body());
}

int QVGroupList::open()
{
    return imp().open();
}
std::list<QVGroup> QVGroupList::fetch(int n)
{
    return imp().fetch(n);
}
void QVGroupList::dump()
{
    imp().dump();
}

QVGroupListHolder::QVGroupListHolder(const DBConnection& connection) : list_(new QVGroupList(connection))
{ }

QVGroupListHolder::~QVGroupListHolder()
{
    // After release list_ is null, so the destructor deletes nothing and the new owner keeps the
    // list.
    delete list_;
}

int QVGroupListHolder::open()
{
    // 3 is the same code the group list uses for a list without a connection handle.
    return list_ ? list_->open() : 3;
}

QVGroupList* QVGroupListHolder::release()
{
    QVGroupList* list = list_;
    list_ = nullptr;
    return list;
}
