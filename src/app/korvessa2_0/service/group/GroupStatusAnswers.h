#pragma once
// The error codes that answer the statuses of the group's repository
// operations.
#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/service/common/StatusAnswers.h"

bool answerGroupStatus(SoapError& errors, int status, DefinitionOperation operation, const QVGroup& group,
                       const DBConnection& connection);
