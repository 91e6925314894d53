#include "app/korvessa2_0/stats/manager/StatsMgr.h"

namespace {
StatsMgr* theManager = nullptr;
} // namespace

StatsMgr* StatsMgr::instance(int32_t count)
{
    if (!theManager)
        theManager = new StatsMgr(count);
    return theManager;
}

StatsMgr* StatsMgr::getInstance()
{
    return theManager;
}

void StatsMgr::destroyInstance()
{
    delete theManager;
}

StatsMgr::~StatsMgr()
{
    if (theManager == this)
        theManager = nullptr;
}
