/*
 * Exposes the housekeeper as a handle whose methods all forward to one shared HouseKeeperImp, so a
 * copy passed to another thread controls the same loop and the same janitors.
 */
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"

#include "app/korvessa2_0/core/housekeeper/HouseKeeperImp.h"

HouseKeeper::HouseKeeper(int32_t tickSeconds) : RWHandleBase(new HouseKeeperImp(tickSeconds))
{ }

HouseKeeper::HouseKeeper(const HouseKeeper& other) = default;

HouseKeeper& HouseKeeper::operator=(const HouseKeeper& other) = default;

HouseKeeper::~HouseKeeper() = default;

void HouseKeeper::start()
{
    body().start();
}

void HouseKeeper::go()
{
    body().go();
}

void HouseKeeper::stop()
{
    body().stop();
}

void HouseKeeper::add(const RWFunctor0& functor, int32_t intervalTicks)
{
    body().add(functor, intervalTicks);
}

void HouseKeeper::remove(const RWFunctor0& functor)
{
    body().remove(functor);
}

void HouseKeeper::run()
{
    body().run();
}

HouseKeeperImp& HouseKeeper::body() const
{
    // The constructor is the only place a body is made, and it is always a HouseKeeperImp.
    return static_cast<HouseKeeperImp&>(RWHandleBase::body());
}
