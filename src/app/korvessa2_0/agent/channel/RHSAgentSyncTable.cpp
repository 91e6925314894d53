#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"

RHSAgentSyncTable* RHSAgentSyncTable::instance(int32_t bootCount)
{
    return create(bootCount);
}
