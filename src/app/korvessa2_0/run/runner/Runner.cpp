/*
 * Every member forwards to the body. The default constructor makes no body, and the other
 * constructor always makes a RunnerMultipleImp.
 */
#include "app/korvessa2_0/run/runner/Runner.h"

#include <utility>

Runner::Runner() = default;

Runner::Runner(int32_t threads, int32_t items, const RWThreadAttribute& attribute, RunnerImp::ItemFunction function)
    : RWHandleBase(new RunnerMultipleImp(threads, items, attribute, std::move(function)))
{ }

RunnerMultipleImp& Runner::imp() const
{
    // The cast holds because this file never creates any other body type.
    return static_cast<RunnerMultipleImp&>(body());
}

void Runner::submit(const WorkItem& item) const
{
    imp().submit(item);
}
void Runner::setAllSubmitted() const
{
    imp().setAllSubmitted();
}
void Runner::submitRetries() const
{
    imp().submitRetries();
}
void Runner::wait() const
{
    imp().wait();
}
int32_t Runner::getItemsRemaining() const
{
    return imp().getItemsRemaining();
}
