/*
 * Profile list body and handle: the body selects PROFILES in NAME order, binds three columns to
 * buffers and turns each fetched row into a QVProfile carrying the batch's connection.
 * QVProfileList forwards to its body, and QVProfileListHolder owns a freshly made list until
 * release hands it on.
 */
#include "app/korvessa2_0/defs/profile/QVProfileList.h"

#include "app/korvessa2_0/defs/profile/QVProfileListImp.h"

QVProfileListImp::QVProfileListImp(const DBConnection& connection) : DefinitionListImp(connection, "QVProfileList")
{ }

QVProfileListImp::~QVProfileListImp() = default;

RWDBSelector QVProfileListImp::query(const std::string* after)
{
    RWDBTable t = connection_.table("PROFILES");
    RWDBSelector select = connection_.selector();
    select << t["NAME"] << t["PROFILE_ID"] << t["DESCRIPTION"];
    if (after)
        select.where(t["NAME"] > *after);
    select.orderBy(t["NAME"]);
    return select;
}

void QVProfileListImp::bindBuffers(DBSelectorCursor& cursor)
{
    cursor.bind("NAME", &nameBuffer_);
    cursor.bind("PROFILE_ID", &profileIdBuffer_);
    cursor.bind("DESCRIPTION", &descriptionBuffer_);
}

std::list<QVProfile> QVProfileListImp::fetch(int n)
{
    std::list<QVProfile> result;
    fetchRows(n, [&] {
        // The base profiles are skipped before the NULL check, and skipped rows do not count
        // toward n.
        if (profileIdBuffer_ == 0 || profileIdBuffer_ == 1)
            return Skip; // the base profiles
        if (isNull("NAME"))
            return Stop;
        // Each profile keeps a copy of connection_, the connection of the batch being read.
        QVProfile profile(connection_);
        profile.setName(nameBuffer_);
        profile.setId(static_cast<int32_t>(profileIdBuffer_));
        if (!isNull("DESCRIPTION"))
            profile.setDescription(descriptionBuffer_);
        result.push_back(profile);
        return Take;
    });
    return result;
}

QVProfileList::QVProfileList(const DBConnection& connection) : HandleObj(new QVProfileListImp(connection))
{ }
QVProfileList::QVProfileList(const HandleObj& list) : HandleObj(list)
{ }
QVProfileList::~QVProfileList() = default;

QVProfileListImp& QVProfileList::imp() const
{
    return static_cast<QVProfileListImp&>(body());
}

int QVProfileList::open()
{
    return imp().open();
}
std::list<QVProfile> QVProfileList::fetch(int n)
{
    return imp().fetch(n);
}
void QVProfileList::dump()
{
    imp().dump();
}

QVProfileListHolder::QVProfileListHolder(const DBConnection& connection) : list_(new QVProfileList(connection))
{ }

QVProfileListHolder::~QVProfileListHolder()
{
    delete list_;
}

int QVProfileListHolder::open()
{
    // After release, or in a default holder, there is no list and open answers 2.
    return list_ ? list_->open() : 2;
}

QVProfileList* QVProfileListHolder::release()
{
    // Ownership moves to the caller, so the destructor then deletes nothing.
    QVProfileList* list = list_;
    list_ = nullptr;
    return list;
}
