// The key half of the column mapping: which unique indexes are tried, in
// which order, and when a source and a target index pair column by column.
#include <algorithm>

#include "app/korvessa2_0/agent/xml/PseudoCatalog.h"
#include "app/korvessa2_0/compare/mapping/IndexCompare.h"
#include "app/korvessa2_0/compare/mapping/SystemMapping.h"

namespace {

const char* const kUnorderedIndexType = "unique_no_fixed_order";

// Enscribe and SQL/MP catalogs count as NonStop here: for them an alternate key restricts the
// indexes, and key datatypes are not compared.
bool isNonStopCatalog(const std::string& catalog)
{
    return isEnscribeCatalog(catalog.c_str()) || isSqlMpCatalog(catalog.c_str());
}

// The index type: the value of its first element 1 ("" without one).
std::string indexType(const MetaResultObject& index)
{
    // Only the first kind 1 element counts; an index with none has an empty type and is therefore
    // treated as ordered.
    for (const MetaResultObjectElement& element : index.getElements())
        if (element.getKind() == 1)
            return element.getValue();
    return std::string();
}

} // namespace

std::vector<SystemMapping::PreparedIndex>
SystemMapping::prepareIndexes(int side, const std::vector<MetaResultObject>& indices) const
{
    bool isSource = side == QVComparePair::source;
    std::string catalog = isSource ? comparePair.getSrcCatalogName() : comparePair.getTargCatalogName();
    const QVComparePair::QVEnscribeInfo& info =
        isSource ? comparePair.getSrcEnscribeInfo() : comparePair.getTargEnscribeInfo();
    bool hasAltKey = false;
    std::string altKey;
    // The alternate key is honoured only for a NonStop catalog; when it is set, only indexes with
    // exactly that name survive, and a name that matches none leaves the list empty.
    if (isNonStopCatalog(catalog)) {
        auto setting = info.find(QVComparePair::EnscribeInfoAltKey);
        if (setting != info.end()) {
            hasAltKey = true;
            altKey = setting->second;
        }
    }

    // The sort works on a copy so the caller's list keeps its order; stable_sort keeps the reply's
    // order among indexes that IndexCompare ranks equal.
    std::vector<MetaResultObject> sorted(indices);
    std::stable_sort(sorted.begin(), sorted.end(), IndexCompare());
    std::vector<PreparedIndex> prepared;
    for (const MetaResultObject& index : sorted) {
        if (hasAltKey && index.getName() != altKey)
            continue;
        PreparedIndex p;
        p.name = index.getName();
        // Any type except the unordered one, the empty type included, counts as ordered.
        p.ordered = indexType(index) != kUnorderedIndexType;
        // The column names are the elements 2; the type and the alternate-key
        // flag are left behind whatever their place in a peer's reply.
        for (const MetaResultObjectElement& element : index.getElements())
            if (element.getKind() == 2)
                p.columns.push_back(element.getValue());
        prepared.push_back(p);
    }
    return prepared;
}

bool SystemMapping::matchIndexes(const PreparedIndex& src, const PreparedIndex& targ, RemoteColumnMap& srcMap,
                                 RemoteColumnMap& targMap, const QVConnectionDatatypes& srcDatatypes,
                                 const QVConnectionDatatypes& targDatatypes, NamePairs& pairs) const
{
    // Cleared first, so a failed match never leaves behind pairs from an earlier call.
    pairs.clear();
    if (src.columns.size() != targ.columns.size())
        return false;
    // Position matters only when both indexes are ordered: for example, source (A, B) against
    // target (B, A) fails here, but it passes the other branch, which looks each source name up
    // anywhere in the target.
    if (src.ordered && targ.ordered) {
        for (size_t i = 0; i < src.columns.size(); ++i) {
            if (!equalsIgnoringAsciiCase(targetName(src.columns[i]), targ.columns[i])) {
                pairs.clear();
                return false;
            }
            pairs.emplace_back(src.columns[i], targ.columns[i]);
        }
    } else {
        for (const std::string& srcName : src.columns) {
            std::string wanted = targetName(srcName);
            // Each source name, after targetName's translation, takes the first target column
            // equal to it without regard to ASCII case.
            auto hit = std::find_if(targ.columns.begin(), targ.columns.end(), [&wanted](const std::string& name) {
                return equalsIgnoringAsciiCase(wanted, name);
            });
            if (hit == targ.columns.end()) {
                pairs.clear();
                return false;
            }
            pairs.emplace_back(srcName, *hit);
        }
    }

    // With a NonStop source, a matched pair needs only to be present in both column maps;
    // datatypes are not checked.
    bool nonStopSource = isNonStopCatalog(comparePair.getSrcCatalogName());
    for (const auto& pair : pairs) {
        // Each matched name must be found in its own side's column map, or the whole match fails.
        RemoteColumnMap::iterator s = srcMap.find(pair.first, true);
        RemoteColumnMap::iterator t = targMap.find(pair.second, true);
        bool ok = s != srcMap.end() && t != targMap.end();
        if (ok && !nonStopSource) {
            // Without catalogues the datatype names must be equal; otherwise mapColumn, treating
            // the pair as a key, must find a format, and None fails the pair.
            if (datatypeNamesOnly)
                ok = s->second.getDatatype() == t->second.getDatatype();
            else
                ok = mapColumn(true, srcDatatypes, s->second, targDatatypes, t->second).getFormat() != QVFormat::None;
        }
        if (!ok) {
            pairs.clear();
            return false;
        }
    }
    return true;
}
