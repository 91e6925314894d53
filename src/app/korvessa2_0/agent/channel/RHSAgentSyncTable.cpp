#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"

namespace {
RHSAgentSyncTable* theTable = nullptr;
} // namespace

RHSAgentSyncTable* RHSAgentSyncTable::instance(int32_t bootCount)
{
    if (!theTable)
        theTable = new RHSAgentSyncTable(bootCount);
    return theTable;
}

RHSAgentSyncTable* RHSAgentSyncTable::getInstance()
{
    return theTable;
}

void RHSAgentSyncTable::destroyInstance()
{
    delete theTable;
}

RHSAgentSyncTable::~RHSAgentSyncTable()
{
    if (theTable == this)
        theTable = nullptr;
}
