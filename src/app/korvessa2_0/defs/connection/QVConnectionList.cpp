/*
 * Builds the connection list on DefinitionListImp. The body supplies the query, the cursor
 * bindings and the conversion of each bound row into a QVConnection. DefinitionListImp drives
 * open, fetchRows and dump on top of these. QVConnectionList is a handle that forwards to its
 * body, and QVConnectionListHolder owns a list until release hands it on.
 */
#include "app/korvessa2_0/defs/connection/QVConnectionList.h"

#include "app/korvessa2_0/defs/connection/QVConnectionListImp.h"

QVConnectionListImp::QVConnectionListImp(const DBConnection& connection)
    : DefinitionListImp(connection, "QVConnectionList")
{ }

QVConnectionListImp::~QVConnectionListImp() = default;

RWDBSelector QVConnectionListImp::query(const std::string* after)
{
    RWDBTable t = connection_.table("CONNECTIONS");
    RWDBSelector select = connection_.selector();
    select << t["NAME"] << t["CONNECTION_ID"] << t["TYPE"] << t["MGR_NAME"] << t["PORT"] << t["DESCRIPTION"];
    // With after, only names that sort after it are selected, and the NAME order makes the last
    // name a resume point.
    if (after)
        select.where(t["NAME"] > *after);
    select.orderBy(t["NAME"]);
    return select;
}

void QVConnectionListImp::bindBuffers(DBSelectorCursor& cursor)
{
    cursor.bind("NAME", &rowName_);
    cursor.bind("CONNECTION_ID", &rowId_);
    cursor.bind("TYPE", &rowType_);
    cursor.bind("MGR_NAME", &rowMgrName_);
    cursor.bind("PORT", &rowPort_);
    cursor.bind("DESCRIPTION", &rowDescription_);
}

std::list<QVConnection> QVConnectionListImp::fetch(int n)
{
    std::list<QVConnection> result;
    // Id 0 rows are skipped. A NULL NAME, TYPE or MGR_NAME returns Stop, which ends the batch at
    // that row.
    fetchRows(n, [&] {
        if (rowId_ == 0)
            return Skip;
        if (isNull("NAME") || isNull("TYPE") || isNull("MGR_NAME"))
            return Stop;
        // Each listed connection shares the list's repository connection, so it can load its own
        // details later.
        QVConnection connection(connection_);
        connection.setName(rowName_);
        connection.setId(static_cast<int32_t>(rowId_));
        connection.setType(rowType_);
        connection.setMgrName(rowMgrName_);
        connection.setPort(rowPort_);
        if (!isNull("DESCRIPTION"))
            connection.setDescription(rowDescription_);
        result.push_back(connection);
        return Take;
    });
    return result;
}

QVConnectionList::QVConnectionList(const DBConnection& connection) : HandleObj(new QVConnectionListImp(connection))
{ }
QVConnectionList::QVConnectionList(const HandleObj& list) : HandleObj(list)
{ }
QVConnectionList::~QVConnectionList() = default;

QVConnectionListImp& QVConnectionList::imp() const
{
    return static_cast<QVConnectionListImp&>(body());
}

int QVConnectionList::open()
{
    return imp().open();
}
std::list<QVConnection> QVConnectionList::fetch(int n)
{
    return imp().fetch(n);
}
void QVConnectionList::dump()
{
    imp().dump();
}

QVConnectionListHolder::QVConnectionListHolder(const DBConnection& connection) : list_(new QVConnectionList(connection))
{ }

QVConnectionListHolder::~QVConnectionListHolder()
{
    // Deletes only a list that release has not handed on, because release leaves list_ null.
    delete list_;
}

int QVConnectionListHolder::open()
{
    return list_ ? list_->open() : 2;
}

QVConnectionList* QVConnectionListHolder::release()
{
    QVConnectionList* list = list_;
    list_ = nullptr;
    // The caller now owns the list and must delete it or pass it on.
    return list;
}
