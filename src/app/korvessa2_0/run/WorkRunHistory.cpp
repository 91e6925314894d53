// Publication of the run's statistics and the run's history.
#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "app/korvessa2_0/run/WorkImp.h"

bool WorkImp::publishStats()
{
    throw KorvessaException("WorkImp", "The run's statistics cannot be published yet.");
}

bool WorkImp::saveRunHistory()
{
    throw KorvessaException("WorkImp", "The run's history cannot be saved yet.");
}
