/*
 * Drives one side's sort through the process-wide library object, using the definition and compare
 * slot held by the run's reservation. attach points the slot at this sort so that callbacks find
 * it. submit, retrieve and exec each pass the definition to one library entry and, on refusal,
 * keep and log an error text. Comparators are made per calling thread and found again through a
 * thread-local cache.
 */
#include "app/korvessa2_0/compare/NSortImp.h"

#include <atomic>

#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "platform/kit/RWThreadId.h"
#include "qvlib/qvlog/msgContext.h"

namespace {

// Starts at 1 so that no sort's serial equals a thread's initial cached serial of 0.
std::atomic<uint64_t> nextSerial{1};

// The comparator a thread used last, with the serial number of its sort: the
// library's threads compare for one sort at a time, so one entry serves every
// comparison after a thread's first.
thread_local uint64_t cachedSerial = 0;
thread_local RowComparator* cachedComparator = nullptr;

std::string lastKeptMessageText()
{
    const char* text = CErrorContext::GetErrorContext()->GetMessageText(-1);
    return text ? text : "";
}

} // namespace

NSortImp::NSortImp(const QBuffer& input, const QBuffer& output, const TableInfo& table, const PairRunContext& workItem,
                   int side, const RHS*, const RunState& runState, const NSortMemory& reservation)
    : input_(input), output_(output), table_(table), workItem_(workItem), side_(side), serial_(nextSerial.fetch_add(1)),
      sideName_(side == 0 ? "source" : "target"), runState_(runState), reservation_(reservation)
{ }

NSortImp::~NSortImp()
{
    // A slot keeps its last owner until it is next defined: make sure it no
    // longer points here.
    ComparisonFunction* slot = reservation_.getSlot(side_);
    // Clears the slot only while it still names this sort, so a later owner of the slot is left
    // alone.
    if (slot && slot->owner == this)
        slot->owner = nullptr;
}

bool NSortImp::attach()
{
    if (ComparisonFunction* slot = reservation_.getSlot(side_))
        slot->owner = this;
    return true;
}

bool NSortImp::call(bool (NSortLibrary::*entry)(BigSortDefinition*), const char* prefix, const char* function,
                    bool marksFailure)
{
    if ((NSortLibrary::instance()->*entry)(reservation_.getDefinition(side_)))
        return true;
    // The prefix opens a parenthesis that is closed here, so the library's last kept message reads
    // as the entry's argument; with no message, exec gives "BIGSORTEXEC()".
    errorText_ = std::string(prefix) + lastKeptMessageText() + ")";
    const RunID& run = workItem_.getRunId();
    Logger::log(logger, Logger::Info, 0, "%s (side=%s) ((threadId=%lu), runId=(%d, %d, %d)) Error from NSORT (%s)",
                function, sideName_, static_cast<unsigned long>(rwThreadId().hash()), static_cast<int>(run.getRunId()),
                static_cast<int>(run.getGroupNum()), static_cast<int>(run.getComparePairNum()), errorText_.c_str());
    // exec leaves callFailed_ unset, so after a failed exec cleanup still makes its library
    // cleanup call.
    if (marksFailure)
        callFailed_ = true;
    return false;
}

bool NSortImp::submit()
{
    return call(&NSortLibrary::callSubmit, "BIGSORTSUBMIT(", "NSortImp::submit()", true);
}

bool NSortImp::retrieve()
{
    return call(&NSortLibrary::callRetrieve, "BIGSORTRETRIEVE(", "NSortImp::retrieve()", true);
}

bool NSortImp::exec()
{
    return call(&NSortLibrary::callExec, "BIGSORTEXEC(", "NSortImp::exec()", false);
}

void NSortImp::cleanup()
{
    NSortLibrary* library = NSortLibrary::instance();
    BigSortDefinition* definition = reservation_.getDefinition(side_);
    if (!callFailed_ && definition)
        library->callCleanup(definition);
    NSortMemory reservation(reservation_);
    library->freeDefinition(side_, reservation, false);
}

std::string NSortImp::stats()
{
    BigSortDefinition* definition = reservation_.getDefinition(side_);
    return definition ? NSortLibrary::instance()->callStats(definition) : std::string();
}

void NSortImp::cancel()
{
    // The runner thread sets the flag while the put callback reads it on the sorter thread, so
    // both sides take the lock.
    RWMutexLock::LockGuard guard(cancelLock_);
    cancelled_ = true;
}

bool NSortImp::isCancelled() const
{
    RWMutexLock::LockGuard guard(cancelLock_);
    return cancelled_;
}

RowComparator& NSortImp::getComparator()
{
    // A hit takes no lock. A thread's first call, or its first call after comparing for another
    // sort, falls through and makes a comparator.
    if (cachedSerial == serial_)
        return *cachedComparator;
    std::unique_ptr<RowComparator> made(new RowComparator(table_, table_, true, false));
    RowComparator* comparator = made.get();
    {
        RWMutexLock::LockGuard guard(comparatorLock_);
        // The deque owns every comparator until the sort is destroyed, which keeps the cached raw
        // pointer valid while this sort lives.
        comparators_.push_back(std::move(made));
    }
    cachedSerial = serial_;
    cachedComparator = comparator;
    return *comparator;
}
