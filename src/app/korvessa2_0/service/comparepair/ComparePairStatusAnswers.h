#pragma once
// The error codes that answer the statuses of the compare pair's repository
// operations. Object texts differ in case as clients know them: "Compare
// pair" with code 3, "Compare Pair" with codes 2 and 32.
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/service/common/StatusAnswers.h"

bool answerComparePairStatus(SoapError& errors, int status, DefinitionOperation operation, const QVComparePair& pair,
                             const DBConnection& connection);
