/*
 * Pages through the JOBS rows for a client: the list body binds row buffers to a cursor over a
 * NAME-ordered query, and fetch turns up to n rows into QVJob handles on the list's repository
 * connection. The handle forwards open, fetch and dump to the body; the holder owns a list until
 * released.
 */
#include "app/korvessa2_0/defs/job/QVJobList.h"

#include "app/korvessa2_0/defs/job/QVJobImp.h"
#include "app/korvessa2_0/defs/job/QVJobListImp.h"

QVJobListImp::QVJobListImp(const DBConnection& connection) : DefinitionListImp(connection, "QVJobList")
{ }

QVJobListImp::~QVJobListImp() = default;

RWDBSelector QVJobListImp::query(const std::string* after)
{
    RWDBTable t = connection_.table("JOBS");
    RWDBSelector select = connection_.selector();
    select << t["NAME"] << t["JOB_ID"] << t["DESCRIPTION"] << t["NUM_GROUPS"];
    // With a resume name only names sorting strictly after it come back, so a batch never repeats
    // the last row of the one before.
    if (after)
        select.where(t["NAME"] > *after);
    select.orderBy(t["NAME"]);
    return select;
}

void QVJobListImp::bindBuffers(DBSelectorCursor& cursor)
{
    cursor.bind("NAME", &nameBuffer_);
    cursor.bind("JOB_ID", &jobIdBuffer_);
    cursor.bind("DESCRIPTION", &descriptionBuffer_);
    cursor.bind("NUM_GROUPS", &numGroupsBuffer_);
}

std::list<QVJob> QVJobListImp::fetch(int n)
{
    std::list<QVJob> result;
    fetchRows(n, [&] {
        // JOB_ID is tested before NAME, so a row with id 0 is passed over even when its name is
        // NULL; a NULL name ends the batch.
        if (jobIdBuffer_ == 0)
            return Skip;
        if (isNull("NAME"))
            return Stop;
        QVJob job(connection_);
        job.setName(nameBuffer_);
        job.setId(static_cast<int32_t>(jobIdBuffer_));
        if (!isNull("DESCRIPTION"))
            job.setDescription(descriptionBuffer_);
        job.imp().setNumGroups(numGroupsBuffer_);
        result.push_back(job);
        return Take;
    });
    return result;
}

QVJobList::QVJobList(const DBConnection& connection) : HandleObj(new QVJobListImp(connection))
{ }
QVJobList::QVJobList(const HandleObj& list) : HandleObj(list)
{ }
QVJobList::~QVJobList() = default;

QVJobListImp& QVJobList::imp() const
{
    return static_cast<QVJobListImp&>(body());
}

int QVJobList::open()
{
    return imp().open();
}
std::list<QVJob> QVJobList::fetch(int n)
{
    return imp().fetch(n);
}
void QVJobList::dump()
{
    imp().dump();
}

QVJobListHolder::QVJobListHolder(const DBConnection& connection) : list_(new QVJobList(connection))
{ }

QVJobListHolder::~QVJobListHolder()
{
    delete list_;
}

int QVJobListHolder::open()
{
    return list_ ? list_->open() : 2;
}

QVJobList* QVJobListHolder::release()
{
    // After release the destructor deletes nothing; the caller now owns the list.
    QVJobList* list = list_;
    list_ = nullptr;
    return list;
}
