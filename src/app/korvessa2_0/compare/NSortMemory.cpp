/*
 * NSortMemory is a handle onto one NSortMemoryImp body created for a run; copies share that body
 * through RWHandleBase, and every accessor reads or writes its fields via imp(). Reserving and
 * releasing are delegated to the NSortLibrary singleton, which fills and empties the body. When
 * the body itself is destroyed, it releases whatever it still holds, provided a library instance
 * exists.
 */
#include "app/korvessa2_0/compare/NSortMemory.h"

#include "app/korvessa2_0/compare/NSortLibrary.h"
#include "app/korvessa2_0/compare/NSortMemoryImp.h"

NSortMemory::NSortMemory(const RunID& run) : RWHandleBase(new NSortMemoryImp(run))
{ }
NSortMemory::NSortMemory(const NSortMemory& other) : RWHandleBase(other)
{ }
NSortMemory& NSortMemory::operator=(const NSortMemory& other)
{
    RWHandleBase::operator=(other);
    return *this;
}
NSortMemory::~NSortMemory() = default;

NSortMemoryImp::~NSortMemoryImp()
{
    // The last handle is gone: give back whatever is still held.
    if (NSortLibrary* library = NSortLibrary::getInstance())
        library->releaseMemory(*this);
}

NSortMemoryImp& NSortMemory::imp() const
{
    // The downcast holds because the only constructor that creates a body always makes an
    // NSortMemoryImp.
    return static_cast<NSortMemoryImp&>(body());
}

int NSortMemory::reserve(const PairRunContext& workItem)
{
    return NSortLibrary::instance()->reserveMemory(*this, workItem);
}

void NSortMemory::release()
{
    if (NSortLibrary* library = NSortLibrary::getInstance())
        library->releaseMemory(imp());
}

const RunID& NSortMemory::getRunId() const
{
    return imp().run;
}
uint32_t NSortMemory::getReserved() const
{
    return imp().reserved;
}
void NSortMemory::setReserved(uint32_t megabytes)
{
    imp().reserved = megabytes;
}
std::string NSortMemory::getErrorText() const
{
    return imp().errorText;
}
void NSortMemory::setErrorText(const std::string& text)
{
    imp().errorText = text;
}

ComparisonFunction* NSortMemory::getSlot(int side) const
{
    // Any nonzero side maps to index 1, so side 2 would also read the target's slot.
    return imp().slots[side ? 1 : 0];
}
ComparisonFunction* NSortMemory::setSlot(int side, ComparisonFunction* slot)
{
    // The previous slot is returned, not freed or given back; the caller decides what happens to
    // it.
    ComparisonFunction* previous = imp().slots[side ? 1 : 0];
    imp().slots[side ? 1 : 0] = slot;
    return previous;
}
BigSortDefinition* NSortMemory::getDefinition(int side) const
{
    return imp().definitions[side ? 1 : 0];
}
BigSortDefinition* NSortMemory::setDefinition(int side, BigSortDefinition* definition)
{
    BigSortDefinition* previous = imp().definitions[side ? 1 : 0];
    imp().definitions[side ? 1 : 0] = definition;
    return previous;
}
