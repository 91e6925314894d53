#pragma once
// The answers the definition operations give to the status codes of their
// repository operations, kept as one table per kind of definition:
//
//     const StatusAnswer<QVGroup> kGroupAnswers[] = {
//         {1, kOnCreate, [](SoapError& e, const QVGroup& g) { e.add(3, "Group", g.getName().c_str()); }},
//         {6, kOnAll, kPersistenceAnswer},
//     };
//     answerStatus(errors, status, kOnCreate, group, connection, kGroupAnswers);
//
// A status the table does not give for the operation answers code 31.

#include <cstddef>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/service/errors/SoapError.h"
#include "app/korvessa2_0/service/errors/SoapFault.h"

enum DefinitionOperation : unsigned {
    kOnCreate = 1,
    kOnUpdate = 2,
    kOnDelete = 4,
    kOnGet = 8,
    kOnAll = 15,
};

template <class Definition> struct StatusAnswer {
    int status;
    unsigned operations; // DefinitionOperation bits the row applies to
    // Adds the code with its parameters; null answers through
    // addPersistenceError with the call's repository connection.
    void (*add)(SoapError& errors, const Definition& definition);
};

// Marks a row answered with code 30 through addPersistenceError.
constexpr std::nullptr_t kPersistenceAnswer = nullptr;

// Adds the answer for a non-zero status and returns false; true for 0.
template <class Definition, size_t N>
bool answerStatus(SoapError& errors, int status, DefinitionOperation operation, const Definition& definition,
                  const DBConnection& connection, const StatusAnswer<Definition> (&answers)[N])
{
    if (status == 0)
        return true;
    for (const StatusAnswer<Definition>& answer : answers) {
        if (answer.status != status || !(answer.operations & operation))
            continue;
        if (answer.add)
            answer.add(errors, definition);
        else
            addPersistenceError(errors, connection);
        return false;
    }
    errors.add(31);
    return false;
}
