/*
 * Every call throws a KorvessaException, whatever run type or work item it gets.
 */
#include "app/korvessa2_0/run/ExecuteWorkItem.h"

#include "app/korvessa2_0/core/exception/KorvessaException.h"

void executeWorkItem(RunnerImp::runType, WorkItem&)
{
    throw KorvessaException("executeWorkItem", "Compare pairs cannot be compared yet.");
}
