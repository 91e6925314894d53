/*
 * Forwards each call on the reader handle to its shared StatsReaderImp body. That body supplies
 * the run id, depth and last-read stamp that StatsMgr::read uses.
 */
#include "app/korvessa2_0/stats/readers/StatsReader.h"

#include "app/korvessa2_0/stats/readers/StatsReaderImp.h"

StatsReader::StatsReader(const RunID& runId, int32_t depth) : HandleObj(new StatsReaderImp(runId, depth))
{ }

StatsReaderImp& StatsReader::imp() const
{
    return static_cast<StatsReaderImp&>(body());
}

void StatsReader::dump()
{
    imp().dump();
}

bool StatsReader::isValid() const
{
    return imp().isValid();
}

std::vector<StatsHandle> StatsReader::read()
{
    return imp().read();
}
