/*
 * Orders unique indexes so that primary keys come first and, within either group, fewer elements
 * come first. Equal counts compare equivalent, leaving their order to the sort.
 */
#include "app/korvessa2_0/compare/mapping/IndexCompare.h"

IndexCompare::~IndexCompare() = default;

bool IndexCompare::isPrimaryKey(const MetaResultObject& index)
{
    const auto& elements = index.getElements();
    return !elements.empty() && elements.front().getKind() == 1 && elements.front().getValue() == "pk";
}

bool IndexCompare::operator()(const MetaResultObject& a, const MetaResultObject& b) const
{
    bool aPrimary = isPrimaryKey(a);
    bool bPrimary = isPrimaryKey(b);
    if (aPrimary != bPrimary)
        return aPrimary;
    return a.getElements().size() < b.getElements().size();
}
