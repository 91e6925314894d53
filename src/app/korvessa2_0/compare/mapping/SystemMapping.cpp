/*
 * Builds the system column mapping of one compare pair from both table descriptions. buildWith
 * enters each side into a RemoteColumnMap. It then either matches a pair of key indexes (mapKeys)
 * or reserves the user's key columns, and only then pairs the remaining columns by name
 * (mapColumns). Columns marked used by the key step are skipped by the column step. The results
 * stay in the members until applyTo writes them into a QVComparePair.
 */
#include "app/korvessa2_0/compare/mapping/SystemMapping.h"

#include <algorithm>
#include <set>

#include "app/korvessa2_0/agent/xml/PseudoCatalog.h"
#include "app/korvessa2_0/defs/comparepair/QVColumnPair.h"

SystemMapping::SystemMapping(RHSAgent* srcAgent, RHSAgent* targAgent, const QVConnection& srcConnection,
                             const QVConnection& targConnection, const QVComparePair& comparePair)
    : srcAgent(srcAgent), targAgent(targAgent), comparePair(comparePair), srcConnection(srcConnection),
      targConnection(targConnection)
{ }

SystemMapping::~SystemMapping() = default;

// Hyphens and underscores are swapped only when exactly one catalogue is Enscribe: a source
// "CUST-ID" looks for "CUST_ID" on a non-Enscribe target.
std::string SystemMapping::targetName(const std::string& srcName) const
{
    bool srcEnscribe = isEnscribeCatalog(comparePair.getSrcCatalogName().c_str());
    bool targEnscribe = isEnscribeCatalog(comparePair.getTargCatalogName().c_str());
    std::string name(srcName);
    if (srcEnscribe && !targEnscribe)
        std::replace(name.begin(), name.end(), '-', '_');
    if (targEnscribe && !srcEnscribe)
        std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

SystemMappingColumn SystemMapping::mapColumn(bool isKey, const QVConnectionDatatypes& srcDatatypes,
                                             const SystemMappingColumn& src, const QVConnectionDatatypes&,
                                             const SystemMappingColumn& targ)
{
    // The result starts as a copy of the source column with no format, so any path that finds no
    // common format returns None.
    SystemMappingColumn mapped(src);
    mapped.setFormat(QVFormat::None);
    if (src.getFormat() == targ.getFormat()) {
        mapped.setFormat(src.getFormat());
    } else {
        // Different formats are only mapped when the source format's conversion lists the target
        // format; isKey lets that conversion choose a different format for key columns.
        const QVConversion& conversion = srcDatatypes.getConversion(src.getFormat());
        if (conversion.isSystemMapped(targ.getFormat()))
            mapped.setFormat(conversion.getConversionFormat(targ.getFormat(), isKey));
    }
    if (mapped.getFormat() == QVFormat::None)
        return mapped;
    // Only the source catalogue describes the format: the pair is compared as
    // the source side delivers it.
    QVFormat format = srcDatatypes.getFormat(mapped.getFormat());
    if (format.hasPrecision()) {
        // The target's precision is taken only when it is set and no larger than the source's.
        // With a source precision of 10, a target of 8 gives 8, while 12 or -1 gives 10.
        bool targFits = targ.getPrecision() >= 0 && targ.getPrecision() <= src.getPrecision();
        mapped.setPrecision(targFits ? targ.getPrecision() : src.getPrecision());
    }
    if (format.hasScale())
        mapped.setScale(std::min(src.getScale(), targ.getScale()));
    return mapped;
}

namespace {

// Gives both columns the mapped format, and its precision and scale where
// they are set.
void takeMapping(const SystemMappingColumn& mapped, SystemMappingColumn& src, SystemMappingColumn& targ)
{
    // A precision or scale of -1 on the mapped column is taken as unset, so each column keeps its
    // own.
    for (SystemMappingColumn* column : {&src, &targ}) {
        column->setFormat(mapped.getFormat());
        if (mapped.getPrecision() != -1)
            column->setPrecision(mapped.getPrecision());
        if (mapped.getScale() != -1)
            column->setScale(mapped.getScale());
    }
}

void fillColumn(QVColumn& column, const SystemMappingColumn& mapped, bool withPrecision, bool withScale)
{
    column.setName(mapped.getName());
    column.setDatatype(mapped.getDatatype());
    column.setDatatypeNumber(mapped.getDatatypeNumber());
    column.setFormat(mapped.getFormat());
    if (withPrecision)
        column.setPrecision(mapped.getPrecision());
    if (withScale)
        column.setScale(mapped.getScale());
}

void writePairs(const SystemMapping::ColumnPairs& mapped, QVColumnPairs& pairs)
{
    // The list is emptied first, so the pairs written replace any earlier ones.
    pairs.resize(0);
    for (const SystemMapping::ColumnPair& m : mapped) {
        QVColumnPair pair;
        // Whether precision and scale are written is decided by the source column alone and
        // applied to both columns of the pair.
        bool withPrecision = m.first.getPrecision() != -1;
        bool withScale = m.first.getScale() != -1;
        fillColumn(pair.getSrc(), m.first, withPrecision, withScale);
        fillColumn(pair.getTarg(), m.second, withPrecision, withScale);
        pairs.append(pair);
    }
}

} // namespace

int SystemMapping::buildWith(const MetaTableDescription& srcDescription, const MetaTableDescription& targDescription,
                             const QVConnectionDatatypes& srcDatatypes, const QVConnectionDatatypes& targDatatypes)
{
    // When either side has no datatype catalogue, columns without a format are entered too, and
    // mapColumns pairs columns by equal datatype names.
    datatypeNamesOnly = srcDatatypes.isEmpty() || targDatatypes.isEmpty();
    RemoteColumnMap srcMap;
    RemoteColumnMap targMap;
    srcMap.add(srcDescription.getColumns(), datatypeNamesOnly, &srcConnection);
    targMap.add(targDescription.getColumns(), datatypeNamesOnly, &targConnection);
    // Keys must be settled before mapColumns, because the used flags set here keep key columns out
    // of the hash column pairs.
    if (comparePair.isPkeySystemMapped())
        mapKeys(srcDescription, targDescription, srcMap, targMap, srcDatatypes, targDatatypes);
    else
        reserveUserKeys(srcMap, targMap);
    if (comparePair.isColsSystemMapped())
        mapColumns(srcMap, targMap, srcDatatypes, targDatatypes);
    // The result is always 0.
    return 0;
}

void SystemMapping::mapKeys(const MetaTableDescription& srcDescription, const MetaTableDescription& targDescription,
                            RemoteColumnMap& srcMap, RemoteColumnMap& targMap,
                            const QVConnectionDatatypes& srcDatatypes, const QVConnectionDatatypes& targDatatypes)
{
    std::vector<PreparedIndex> srcIndexes = prepareIndexes(0, srcDescription.getIndices());
    std::vector<PreparedIndex> targIndexes = prepareIndexes(1, targDescription.getIndices());
    NamePairs names;
    const PreparedIndex* srcHit = nullptr;
    const PreparedIndex* targHit = nullptr;
    // The first source index, in prepared order, that has a matching target index of the same
    // column count wins. The inner break stops at that target, and the outer break stops the
    // search.
    for (const PreparedIndex& src : srcIndexes) {
        for (const PreparedIndex& targ : targIndexes) {
            if (src.columns.size() != targ.columns.size())
                continue;
            if (matchIndexes(src, targ, srcMap, targMap, srcDatatypes, targDatatypes, names)) {
                srcHit = &src;
                targHit = &targ;
                break;
            }
        }
        if (srcHit != nullptr)
            break;
    }
    // When no index pair matches, no key pairs are made and the key names stay as they were.
    if (srcHit == nullptr)
        return;
    srcPkeyName = srcHit->name;
    targPkeyName = targHit->name;
    for (const auto& name : names) {
        RemoteColumnMap::iterator src = srcMap.find(name.first, true);
        RemoteColumnMap::iterator targ = targMap.find(name.second, true);
        if (src == srcMap.end() || targ == targMap.end())
            continue; // matchIndexes found both
        // isKey is true, so the conversion may pick its key format. takeMapping then gives both
        // stored columns the mapped format before the pair copies them.
        SystemMappingColumn mapped = mapColumn(true, srcDatatypes, src->second, targDatatypes, targ->second);
        takeMapping(mapped, src->second, targ->second);
        keyPairs.emplace_back(src->second, targ->second);
        src->second.setUsed(true);
        targ->second.setUsed(true);
    }
}

void SystemMapping::reserveUserKeys(RemoteColumnMap& srcMap, RemoteColumnMap& targMap)
{
    // Only exact names are reserved; a user key column not found on a side is ignored there.
    for (const QVColumnPair& pair : comparePair.getKeyColumnPairs()) {
        RemoteColumnMap::iterator src = srcMap.find(pair.getSrc().getName(), true);
        if (src != srcMap.end())
            src->second.setUsed(true);
        RemoteColumnMap::iterator targ = targMap.find(pair.getTarg().getName(), true);
        if (targ != targMap.end())
            targ->second.setUsed(true);
    }
}

void SystemMapping::mapColumns(RemoteColumnMap& srcMap, RemoteColumnMap& targMap,
                               const QVConnectionDatatypes& srcDatatypes, const QVConnectionDatatypes& targDatatypes)
{
    // Paired source names by table position, so that the pairs come out in the
    // source table's column order whatever the map order.
    std::vector<std::string> byPosition;
    // The map runs in upper-cased name order, not table order, so paired names go into byPosition
    // by position.
    for (RemoteColumnMap::iterator src = srcMap.begin(); src != srcMap.end(); ++src) {
        SystemMappingColumn& s = src->second;
        if (s.isUsed())
            continue;
        RemoteColumnMap::iterator targ = targMap.find(targetName(s.getName()), false);
        // A target already taken by a key or by an earlier source column leaves this source column
        // omitted.
        if (targ == targMap.end() || targ->second.isUsed()) {
            srcOmitted.push_back(s);
            continue;
        }
        SystemMappingColumn& t = targ->second;
        SystemMappingColumn mapped = mapColumn(false, srcDatatypes, s, targDatatypes, t);
        // With datatype names only, the datatype names must be byte-equal; otherwise mapColumn
        // must have found a format.
        bool compatible = datatypeNamesOnly ? t.getDatatype() == s.getDatatype() : mapped.getFormat() != QVFormat::None;
        if (!compatible || s.getPosition() < 0) {
            srcOmitted.push_back(s);
            continue;
        }
        size_t position = static_cast<size_t>(s.getPosition());
        // Gaps stay as empty names and are skipped when the pairs are made.
        if (byPosition.size() <= position)
            byPosition.resize(position + 1);
        byPosition[position] = s.getName();
        s.setUsed(true);
        t.setUsed(true);
        takeMapping(mapped, s, t);
    }
    // Every target column still unused after pairing is listed as omitted, whether it was never
    // matched or was passed over.
    for (RemoteColumnMap::iterator targ = targMap.begin(); targ != targMap.end(); ++targ)
        if (!targ->second.isUsed())
            targOmitted.push_back(targ->second);
    if (byPosition.empty())
        return;

    // User-omitted columns are still marked used and mapped above, so they join neither the pairs
    // nor srcOmitted.
    std::set<std::string> userOmitted;
    for (const QVColumn& column : comparePair.getOmittedColumns())
        userOmitted.insert(column.getName());
    for (const std::string& name : byPosition) {
        if (name.empty() || userOmitted.count(name) != 0)
            continue;
        // These lookups repeat the first pass's and find the same entries, since no column was
        // entered in between.
        RemoteColumnMap::iterator src = srcMap.find(name, true);
        RemoteColumnMap::iterator targ = targMap.find(targetName(name), false);
        if (src == srcMap.end() || targ == targMap.end())
            continue; // both were found above
        // The pair copies both columns as they stand after takeMapping.
        columnPairs.emplace_back(src->second, targ->second);
    }
}

bool SystemMapping::applyTo(QVComparePair& pair)
{
    // The flags of the pair passed in decide what is written, not those of the pair the mapping
    // was built for.
    if (pair.isColsSystemMapped())
        writePairs(columnPairs, pair.getHashColumnPairs());
    if (pair.isPkeySystemMapped()) {
        writePairs(keyPairs, pair.getKeyColumnPairs());
        pair.setSrcPkeyName(srcPkeyName);
        pair.setTargPkeyName(targPkeyName);
    }
    // The result is always true.
    return true;
}
