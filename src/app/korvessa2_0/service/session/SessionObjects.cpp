/*
 * Ends what one authorization session made by asking each of the three process-wide factories
 * (metadata sessions, statistics readers and prepared run jobs) to remove the objects that session
 * owns. It then logs one info line with the three counts. A factory whose instance does not exist
 * adds 0 to the count.
 */
#include "app/korvessa2_0/service/session/SessionObjects.h"

#include "app/korvessa2_0/agent/meta/MetaSessionFactory.h"
#include "app/korvessa2_0/core/handles/HandleValue.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"
#include "app/korvessa2_0/stats/readers/StatsReaderFactory.h"

void endObjectsOfSession(uint64_t authorizationHandle)
{
    size_t metaSessions = 0;
    size_t readers = 0;
    size_t runJobs = 0;
    if (MetaSessionFactory* factory = MetaSessionFactory::getInstance())
        metaSessions = factory->removeOwnedBy(authorizationHandle);
    if (StatsReaderFactory* factory = StatsReaderFactory::getInstance())
        readers = factory->removeOwnedBy(authorizationHandle);
    if (RunJobFactory* factory = RunJobFactory::getInstance())
        runJobs = factory->removeOwnedBy(authorizationHandle);
    // Only a session that owned at least one object is logged, so stopping or expiring a session
    // that made nothing writes no line.
    if (metaSessions + readers + runJobs == 0)
        return;
    Logger::log(logger, Logger::Info, 0,
                "Session " KORV_HANDLE_FMT " ended; closed with it: %d metadata session(s), %d statistics reader(s), "
                "%d prepared run job(s)",
                authorizationHandle, static_cast<int>(metaSessions), static_cast<int>(readers),
                static_cast<int>(runJobs));
}
