// The library's C entry points over its sort registry.
#include "bigsort/BigSortApi.h"
#include "bigsort/SortRegistry.h"

// visibility("default") keeps these symbols exported even when the library is built with hidden
// default visibility.
#define BIGSORT_EXPORT extern "C" __attribute__((visibility("default")))

using bigsort::SortRegistry;
using bigsort::SortState;

namespace {

// Null-safe, unlike the registry's own report. The error callback is optional.
void report(BigSortDefinition* definition, const char* text)
{
    if (definition && definition->error)
        definition->error(definition, bigsort::ERROR_GENERAL, text);
}

// Runs one step of a defined sort; a failed step frees its sort, since the
// caller then frees the definition without a cleanup call.
template <class Step> int runStep(BigSortDefinition* definition, Step step)
{
    if (!definition)
        return 0;
    // Only a sort that BIGSORTDEFINECOMPARE registered has a state. Any other block is reported
    // and fails.
    SortState* state = SortRegistry::instance().find(definition);
    if (!state) {
        report(definition, "the sort is not defined");
        return 0;
    }
    if (step(state))
        return 1;
    // The failed sort's memory and spill files are released here.
    SortRegistry::instance().remove(definition);
    return 0;
}

} // namespace

BIGSORT_EXPORT int BIGSORTINIT(void)
{
    // Nothing to set up, because the registry is built on its first use.
    return 1;
}

BIGSORT_EXPORT int BIGSORTDECLARECOMPARE(const char* slotName, BigSortDefinition* declaration)
{
    // An empty name is refused, like a null one. Only the compare and compareSlot fields of the
    // declaration are read.
    if (!slotName || !*slotName || !declaration || !declaration->compare) {
        report(declaration, "a compare function needs a name and a function");
        return 0;
    }
    SortRegistry::instance().declare(slotName, declaration->compare, declaration->compareSlot);
    return 1;
}

BIGSORT_EXPORT int BIGSORTDEFINECOMPARE(const char* slotName, BigSortDefinition* definition)
{
    if (!slotName || !definition) {
        report(definition, "a sort needs a compare function name and a definition");
        return 0;
    }
    // define reports its own failures through the definition's error callback.
    return SortRegistry::instance().define(slotName, definition) ? 1 : 0;
}

BIGSORT_EXPORT int BIGSORTSUBMITUNSORTEDRECS(BigSortDefinition* definition)
{
    return runStep(definition, [](SortState* state) { return state->submit(); });
}

BIGSORT_EXPORT int BIGSORTRETRIEVESORTEDRECS(BigSortDefinition* definition)
{
    return runStep(definition, [](SortState* state) { return state->retrieve(); });
}

BIGSORT_EXPORT int BIGSORTEXEC(BigSortDefinition* definition)
{
    // && stops after a failed submit, so retrieve runs only on complete input. Either failure
    // frees the sort through runStep.
    return runStep(definition, [](SortState* state) { return state->submit() && state->retrieve(); });
}

BIGSORT_EXPORT int BIGSORTCLEANUP(BigSortDefinition* definition)
{
    // Always 1, even for a block that has no sort.
    SortRegistry::instance().remove(definition);
    return 1;
}

#ifndef BIGSORT_WITHOUT_STATS
BIGSORT_EXPORT const char* BIGSORTSTATS(BigSortDefinition* definition)
{
    // Null for a block without a sort. The text belongs to the state and is rebuilt on each call.
    SortState* state = SortRegistry::instance().find(definition);
    return state ? state->statistics() : nullptr;
}
#endif
