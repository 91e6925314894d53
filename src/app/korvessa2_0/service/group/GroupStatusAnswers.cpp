/*
 * Maps each status that the group's create, update, delete and get return to the error it adds.
 * Each table row pairs a status and the operations it applies to with a function that builds the
 * error from the group. answerGroupStatus passes the table to the shared answerStatus.
 */
#include "app/korvessa2_0/service/group/GroupStatusAnswers.h"

namespace {

// For example, status 4 on delete adds error 2 with "Group" and the name. Status 4 on create has
// no row here, and status 6 on any operation goes to the shared persistence answer.
const StatusAnswer<QVGroup> kGroupAnswers[] = {
    {1, kOnCreate, [](SoapError& e, const QVGroup& g) { e.add(3, "Group", g.getName().c_str()); }},
    {2, kOnUpdate | kOnGet, [](SoapError& e, const QVGroup& g) { e.add(32, "Group", g.getName().c_str()); }},
    {3, kOnDelete, [](SoapError& e, const QVGroup& g) { e.add(1, "Group", g.getName().c_str()); }},
    {4, kOnUpdate | kOnDelete | kOnGet, [](SoapError& e, const QVGroup& g) { e.add(2, "Group", g.getName().c_str()); }},
    {6, kOnAll, kPersistenceAnswer},
    {8, kOnCreate | kOnUpdate,
     [](SoapError& e, const QVGroup& g) { e.add(2, "Source connection", g.getSrcConnection().getName().c_str()); }},
    {9, kOnCreate | kOnUpdate,
     [](SoapError& e, const QVGroup& g) { e.add(2, "Target connection", g.getTargConnection().getName().c_str()); }},
    {10, kOnUpdate,
     [](SoapError& e, const QVGroup& g) {
         // Statuses 10 and 11 report the connection's type as well as the group name.
         e.add(229, "source", g.getName().c_str(), g.getSrcConnection().getType().c_str());
     }},
    {11, kOnUpdate,
     [](SoapError& e, const QVGroup& g) {
         e.add(229, "target", g.getName().c_str(), g.getTargConnection().getType().c_str());
     }},
};

} // namespace

bool answerGroupStatus(SoapError& errors, int status, DefinitionOperation operation, const QVGroup& group,
                       const DBConnection& connection)
{
    return answerStatus(errors, status, operation, group, connection, kGroupAnswers);
}
