#include "app/korvessa2_0/stats/manager/StatsMgr.h"

StatsMgr* StatsMgr::instance(int32_t count)
{
    return create(count);
}
