/*
 * Neither step acts here: loading always returns true; deleting does nothing.
 */
#include "app/korvessa2_0/core/entry/DefaultProfileStep.h"

bool loadDefaultProfileStep()
{
    return true;
}

void deleteDefaultProfileStep()
{
}
