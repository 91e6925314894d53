// Loading the sort library and calling into it.
#include "app/korvessa2_0/compare/NSortLibrary.h"

#include <cstdio>
#include <cstring>

#include "app/korvessa/dllutl.h"
#include "app/korvessa2_0/compare/NSortCallbacks.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "qvlib/qvlog/msgContext.h"

namespace {

// Returns the error context's message text for -1 as a std::string, or an empty string when that
// text is null, so callers can concatenate it directly.
std::string lastKeptMessageText()
{
    const char* text = CErrorContext::GetErrorContext()->GetMessageText(-1);
    return text ? text : "";
}

// Looks up one symbol and stores it in *entry; when it is missing, errorText is overwritten with
// "Could not find NAME function(loader text)" and false is returned.
template <class Function> bool resolve(void* module, const char* name, Function* entry, std::string* errorText)
{
    char loaderText[DLLUTL_ERROR_TEXT_SIZE] = {0};
    *entry = reinterpret_cast<Function>(DLLUTL_getSymbol(module, name, loaderText));
    if (*entry)
        return true;
    *errorText = std::string("Could not find ") + name + " function(" + loaderText + ")";
    return false;
}

} // namespace

const char* NSortLibrary::libraryFileName()
{
    return "libbigsort.so";
}

bool NSortLibrary::load()
{
    return loadFrom(libraryFileName());
}

// Success is decided by errorText_ alone: a failed load, a missing symbol or a failed slot
// declaration each write it, and an empty text after all steps means the library is usable.
bool NSortLibrary::loadFrom(const char* fileName)
{
    loadAttempted_ = true;
    char loaderText[DLLUTL_ERROR_TEXT_SIZE] = {0};
    void* module = DLLUTL_loadLibrary(fileName, loaderText);
    if (!module)
        errorText_ = std::string("Could not load bigsort (") + loaderText + ")";
    else if (resolveEntryPoints(module))
        declareCompareFunctions();
    if (errorText_.empty())
        return true;
    Logger::log(logger, Logger::Error, 0, "%s", errorText_.c_str());
    // Once this is set, refuseCall turns every later call* wrapper away.
    notLoaded_ = true;
    return false;
}

// The && chain stops at the first missing symbol, so errorText_ names that one and the entry
// points after it are not looked up.
bool NSortLibrary::resolveEntryPoints(void* module)
{
    return resolve(module, "BIGSORTINIT", &init_, &errorText_) && resolve(module, "BIGSORTEXEC", &exec_, &errorText_) &&
           resolve(module, "BIGSORTSUBMITUNSORTEDRECS", &submit_, &errorText_) &&
           resolve(module, "BIGSORTRETRIEVESORTEDRECS", &retrieve_, &errorText_) &&
           resolve(module, "BIGSORTCLEANUP", &cleanup_, &errorText_) &&
           resolve(module, "BIGSORTSTATS", &stats_, &errorText_) &&
           resolve(module, "BIGSORTDECLARECOMPARE", &declareCompare_, &errorText_) &&
           resolve(module, "BIGSORTDEFINECOMPARE", &defineCompare_, &errorText_);
}

void NSortLibrary::declareCompareFunctions()
{
    ServerConfig* config = ServerConfig::getInstance();
    // The pool size comes from the server config, or 100 when there is none; a negative size is
    // clamped to 0, which declares no slots and still counts as a successful load.
    int32_t count = config ? config->getNsortCompareFunctionPoolSize() : 100;
    if (count < 0)
        count = 0;
    slots_.reset(new ComparisonFunction[static_cast<size_t>(count)]);
    // One zeroed declaration is reused for every slot; only compareSlot changes between
    // declarations.
    BigSortDefinition declaration;
    memset(&declaration, 0, sizeof declaration);
    declaration.compare = NSortCompareFunction;
    declaration.apiCallFailed = NSortApiCallFailedCallback;
    declaration.fileOpenError = NSortFileOpenErrorCallback;
    declaration.error = NSortErrorCallback;
    declaration.allocate = NSortAllocate;
    declaration.release = NSortFree;
    // freeSlots_ is filled under the lock because freeSlotCount and reserveMemory read it under
    // the same lock.
    RWMutexLock::LockGuard guard(lock_);
    for (int32_t i = 0; i < count; ++i) {
        ComparisonFunction* slot = &slots_[i];
        memset(slot, 0, sizeof *slot);
        snprintf(slot->name, sizeof slot->name, "KorvessaCompareFunction%d", static_cast<int>(i));
        declaration.compareSlot = slot;
        // On the first failed declaration the loop stops: the slots declared before it stay in
        // freeSlots_, and errorText_ makes loadFrom report failure.
        if (!declareCompare_(slot->name, &declaration)) {
            errorText_ =
                std::string("Could not declare compare function (") + slot->name + ") (" + lastKeptMessageText() + ")";
            return;
        }
        freeSlots_.push_back(slot);
    }
}

size_t NSortLibrary::freeSlotCount() const
{
    RWMutexLock::LockGuard guard(lock_);
    return freeSlots_.size();
}

// Returns false only when a load was attempted and did not fail; otherwise it logs errorText_
// (empty if no load was ever attempted) and returns true, and the call* wrappers then return
// without calling the library.
bool NSortLibrary::refuseCall()
{
    if (loadAttempted_ && !notLoaded_)
        return false;
    Logger::log(logger, Logger::Error, 0, "NSort could not be loaded. Error was (%s)", errorText_.c_str());
    return true;
}

bool NSortLibrary::callDefineCompare(const char* slotName, BigSortDefinition* definition)
{
    // True only when the call was allowed and the library returned nonzero.
    return !refuseCall() && defineCompare_(slotName, definition) != 0;
}

bool NSortLibrary::callExec(BigSortDefinition* definition)
{
    return !refuseCall() && exec_(definition) != 0;
}

bool NSortLibrary::callSubmit(BigSortDefinition* definition)
{
    return !refuseCall() && submit_(definition) != 0;
}

bool NSortLibrary::callRetrieve(BigSortDefinition* definition)
{
    return !refuseCall() && retrieve_(definition) != 0;
}

bool NSortLibrary::callCleanup(BigSortDefinition* definition)
{
    return !refuseCall() && cleanup_(definition) != 0;
}

std::string NSortLibrary::callStats(BigSortDefinition* definition)
{
    // A refused call and a null statistics text both give an empty string.
    if (refuseCall())
        return "";
    const char* text = stats_(definition);
    return text ? text : "";
}
