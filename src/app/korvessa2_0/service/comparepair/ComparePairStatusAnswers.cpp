/*
 * Maps the status returned by a compare pair's repository call to error codes, chosen by
 * operation, through answerStatus and a table of answers.
 */
#include "app/korvessa2_0/service/comparepair/ComparePairStatusAnswers.h"

namespace {

// Each row gives a status, the operations it answers and the error it adds. For example, status 4
// on a get adds code 2 with "Compare Pair" and the pair's name.
const StatusAnswer<QVComparePair> kComparePairAnswers[] = {
    {1, kOnCreate | kOnUpdate,
     [](SoapError& e, const QVComparePair& p) { e.add(3, "Compare pair", p.getName().c_str()); }},
    {2, kOnUpdate, [](SoapError& e, const QVComparePair& p) { e.add(32, "Compare Pair", p.getName().c_str()); }},
    {4, kOnUpdate | kOnDelete | kOnGet,
     [](SoapError& e, const QVComparePair& p) { e.add(2, "Compare Pair", p.getName().c_str()); }},
    {5, kOnCreate | kOnUpdate,
     [](SoapError& e, const QVComparePair& p) { e.add(2, "Group", p.getGroupName().c_str()); }},
    {6, kOnCreate | kOnUpdate,
     [](SoapError& e, const QVComparePair& p) { e.add(2, "Profile", p.getProfile().getName().c_str()); }},
    {8, kOnAll, kPersistenceAnswer},
};

} // namespace

bool answerComparePairStatus(SoapError& errors, int status, DefinitionOperation operation, const QVComparePair& pair,
                             const DBConnection& connection)
{
    return answerStatus(errors, status, operation, pair, connection, kComparePairAnswers);
}
