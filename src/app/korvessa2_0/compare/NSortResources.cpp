/*
 * Turns NSortMemory::reserve's answer for one work item into a status and message, and keeps the
 * work item's waiting state in step with the shared sort-waiter count. The work item carries the
 * waiting mark, retry count and retry time across attempts. The first "not now" therefore only
 * starts waiting, later ones count retries up to the session's limit, and reaching that limit
 * refuses. Any other outcome ends the wait, and the reservation is released when the object is
 * destroyed.
 */
#include "app/korvessa2_0/compare/NSortResources.h"

#include <ctime>

#include "app/korvessa2_0/compare/NSortSideSettings.h"
#include "app/korvessa2_0/compare/NSortWaiters.h"

namespace {

const char* const FAILED = "NSort virtual memory reservation failed.";

} // namespace

NSortResources::NSortResources(const PairRunContext& workItem) : reservation_(workItem.getRunId()), workItem_(workItem)
{ }

NSortResources::~NSortResources()
{
    reservation_.release();
}

void NSortResources::stopWaiting()
{
    // The waiter is removed only when the item is marked as waiting, so each addSortWaiter is
    // matched by one removal.
    if (workItem_.isRetrying())
        removeSortWaiter();
    workItem_.setRetrying(false);
}

void NSortResources::acquire()
{
    status_ = notNeeded;
    const SessionParams& params = workItem_.getSessionParams();
    // A run that does not sort on the server needs no reservation and keeps the status notNeeded.
    if (!params.isUnsortedInput())
        return;
    const long total = static_cast<long>(NSortSideSettings::make(params, 0).memory) +
                       static_cast<long>(NSortSideSettings::make(params, 1).memory);
    const std::string attempting = "Attempting to reserve " + std::to_string(total) + " Mbytes.";
    const int answer = reservation_.reserve(workItem_);
    const int32_t retryLimit = params.getMemoryRetryLimit();
    if (answer == 3) {
        status_ = refused;
        // A pair that was waiting for memory stops waiting: its count goes.
        stopWaiting();
        workItem_.setRetryCount(0);
        message_ = std::string(FAILED) + " The NSORT libraries were not loaded.";
    } else if (answer == 1 || (answer == 2 && retryLimit <= 0)) {
        status_ = refused;
        stopWaiting();
        workItem_.setRetryCount(0);
        message_ = std::string(FAILED) + attempting;
        const std::string reason = reservation_.getErrorText();
        if (!reason.empty())
            message_ += "\n\tAdditional information:\n\t" + reason;
    } else if (answer == 2) {
        status_ = notNow;
        if (!workItem_.isRetrying()) {
            workItem_.setRetrying(true);
            addSortWaiter();
        } else if (workItem_.getRetryCount() < retryLimit) {
            workItem_.setRetryCount(workItem_.getRetryCount() + 1);
            workItem_.setRetryStart(static_cast<int64_t>(time(nullptr)));
        } else {
            stopWaiting();
            status_ = refused;
            message_ = "NSort virtual memory reservation failed  after retries." + attempting;
        }
    } else {
        status_ = reserved;
        stopWaiting();
    }
}
