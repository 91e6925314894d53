// The confirm step's two agents, started and prepared side by side.
#include "app/korvessa2_0/compare/SideBySideSteps.h"
#include "app/korvessa2_0/compare/coos/COOS.h"
#include "app/korvessa2_0/compare/coos/COOSAgentImp.h"

bool COOSImp::openAgents(COOSAgent& source, COOSAgent& target)
{
    PairReport& report = workItem_.getReport();
    return sideBySideSteps(
               report, [&] { return source->connect(); }, [&] { return target->connect(); }) &&
           sideBySideSteps(
               report, [&] { return source->prepare(); }, [&] { return target->prepare(); });
}
