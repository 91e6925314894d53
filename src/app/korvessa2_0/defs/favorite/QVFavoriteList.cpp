/*
 * Lists favourite names. The body builds a NAME-ordered select on FAVORITES, binds the cursor's
 * NAME column to its buffer, and copies that buffer into the result for each fetched row. The
 * handle forwards open, fetch and dump to the body, and the holder owns a list until release hands
 * it over.
 */
#include "app/korvessa2_0/defs/favorite/QVFavoriteList.h"

#include "app/korvessa2_0/defs/favorite/QVFavoriteListImp.h"

QVFavoriteListImp::QVFavoriteListImp(const DBConnection& connection) : DefinitionListImp(connection, "QVFavoriteList")
{ }

QVFavoriteListImp::~QVFavoriteListImp() = default;

RWDBSelector QVFavoriteListImp::query(const std::string* after)
{
    RWDBTable t = connection_.table("FAVORITES");
    RWDBSelector select = connection_.selector();
    select << t["NAME"];
    // With after given, only names strictly greater are selected, so the row named by after is not
    // returned again; ordering by NAME makes these exactly the rows that follow it.
    if (after)
        select.where(t["NAME"] > *after);
    select.orderBy(t["NAME"]);
    return select;
}

void QVFavoriteListImp::bindBuffers(DBSelectorCursor& cursor)
{
    cursor.bind("NAME", &nameBuffer_);
}

std::list<std::string> QVFavoriteListImp::fetch(int n)
{
    std::list<std::string> result;
    // NAME is never NULL in the table, so every row gives a name.
    fetchRows(n, [&] {
        result.push_back(nameBuffer_);
        return Take;
    });
    return result;
}

QVFavoriteList::QVFavoriteList(const DBConnection& connection) : HandleObj(new QVFavoriteListImp(connection))
{ }
QVFavoriteList::QVFavoriteList() : HandleObj(new QVFavoriteListImp(DBConnection()))
{ }
QVFavoriteList::QVFavoriteList(const HandleObj& list) : HandleObj(list)
{ }
QVFavoriteList::~QVFavoriteList() = default;

QVFavoriteListImp& QVFavoriteList::imp() const
{
    return static_cast<QVFavoriteListImp&>(body());
}

int QVFavoriteList::open()
{
    return imp().open();
}
std::list<std::string> QVFavoriteList::fetch(int n)
{
    return imp().fetch(n);
}
void QVFavoriteList::dump()
{
    imp().dump();
}

QVFavoriteListHolder::QVFavoriteListHolder(const DBConnection& connection) : list_(new QVFavoriteList(connection))
{ }

QVFavoriteListHolder::~QVFavoriteListHolder()
{
    delete list_;
}

int QVFavoriteListHolder::open()
{
    return list_ ? list_->open() : 2;
}

QVFavoriteList* QVFavoriteListHolder::release()
{
    QVFavoriteList* list = list_;
    // Clearing list_ means the destructor then deletes nothing and open returns 2.
    list_ = nullptr;
    return list;
}
