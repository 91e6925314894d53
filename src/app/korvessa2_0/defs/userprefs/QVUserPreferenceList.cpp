/*
 * Gives the user-preference list its query, cursor buffers and row conversion, and makes the
 * handle forward each of its calls to that body. The query reads NAME and USER_PREFERENCE_ID from
 * USER_PREFERENCES in NAME order, starting after a given name when one is passed.
 */
#include "app/korvessa2_0/defs/userprefs/QVUserPreferenceList.h"

#include "app/korvessa2_0/defs/userprefs/QVUserPreferenceListImp.h"

QVUserPreferenceListImp::QVUserPreferenceListImp(const DBConnection& connection)
    : DefinitionListImp(connection, "QVUserPreferenceList")
{ }

QVUserPreferenceListImp::~QVUserPreferenceListImp() = default;

RWDBSelector QVUserPreferenceListImp::query(const std::string* after)
{
    RWDBTable t = connection_.table("USER_PREFERENCES");
    RWDBSelector select = connection_.selector();
    select << t["NAME"] << t["USER_PREFERENCE_ID"];
    // The comparison is strict, so the name passed in is not returned again; with NAME order this
    // resumes right after the last name seen.
    if (after)
        select.where(t["NAME"] > *after);
    select.orderBy(t["NAME"]);
    return select;
}

void QVUserPreferenceListImp::bindBuffers(DBSelectorCursor& cursor)
{
    cursor.bind("NAME", &nameBuffer_);
    cursor.bind("USER_PREFERENCE_ID", &idBuffer_);
}

std::list<QVUserPreference> QVUserPreferenceListImp::fetch(int n)
{
    std::list<QVUserPreference> result;
    fetchRows(n, [&] {
        // Rows with id 0 are skipped and do not count toward n.
        if (idBuffer_ == 0)
            return Skip;
        // On a null NAME the callback answers Stop rather than Take.
        if (isNull("NAME"))
            return Stop;
        // Each preference carries only its name and id; its values are not loaded here.
        QVUserPreference preference(connection_);
        preference.setName(nameBuffer_);
        preference.setId(idBuffer_);
        result.push_back(preference);
        return Take;
    });
    return result;
}

QVUserPreferenceList::QVUserPreferenceList(const DBConnection& connection)
    : HandleObj(new QVUserPreferenceListImp(connection))
{ }
QVUserPreferenceList::~QVUserPreferenceList() = default;

QVUserPreferenceListImp& QVUserPreferenceList::imp() const
{
    return static_cast<QVUserPreferenceListImp&>(body());
}

int QVUserPreferenceList::open()
{
    return imp().open();
}
std::list<QVUserPreference> QVUserPreferenceList::fetch(int n)
{
    return imp().fetch(n);
}
int QVUserPreferenceList::close()
{
    return imp().close();
}
int32_t QVUserPreferenceList::getLastStatus() const
{
    return imp().getLastStatus();
}
bool QVUserPreferenceList::isDone() const
{
    return imp().isDone();
}
void QVUserPreferenceList::dump()
{
    imp().dump();
}
