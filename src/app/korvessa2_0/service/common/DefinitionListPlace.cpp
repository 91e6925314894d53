#include "app/korvessa2_0/service/common/DefinitionListPlace.h"

#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"

std::atomic<int> DefinitionListPlace::taken_{0};

DefinitionListPlace::DefinitionListPlace()
{
    // Increment first, then back out: two calls racing for the last place
    // can never both keep it.
    if (taken_.fetch_add(1) >= kMaxOpenDefinitionLists) {
        taken_.fetch_sub(1);
        throw HandleMgrNoMoreHandles("No free definition list handles: ");
    }
}

DefinitionListPlace::~DefinitionListPlace()
{
    taken_.fetch_sub(1);
}

int DefinitionListPlace::taken()
{
    return taken_.load();
}
