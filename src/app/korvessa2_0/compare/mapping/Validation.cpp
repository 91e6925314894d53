/*
 * Checks a compare pair's defined hash, literal and key column pairs against the source and target
 * table descriptions and datatype catalogues, and returns a result code while recording details
 * for a message. validateWith builds a name-keyed Remote for each side, appends the defined lists,
 * and fills in formats that are missing on both columns of a pair. It then runs the checks in a
 * fixed order: each side's columns, the column pairs, each side's key index or key names, and
 * finally the key pairs. A step runs only while the code is still 0. Statuses are set on the
 * defined columns themselves, so the lists show which columns failed.
 */
#include "app/korvessa2_0/compare/mapping/Validation.h"

#include <algorithm>

#include "app/korvessa2_0/defs/comparepair/QVColumnPairs.h"
#include "app/korvessa2_0/defs/format/DatatypeNumber.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"

namespace {

const char* const kUnorderedIndexType = "unique_no_fixed_order";

// Each pair adds one column to each list, so the two lists keep the same length and stay aligned
// by index; hash and literal pairs share one pair of lists.
void appendDefined(const QVColumnPairs& pairs, Validation::Columns& srcList, Validation::Columns& targList)
{
    for (const QVColumnPair& pair : pairs) {
        srcList.emplace_back(pair.getSrc());
        targList.emplace_back(pair.getTarg());
    }
}

} // namespace

Validation::Validation(RHSAgent* srcAgent, RHSAgent* targAgent, const QVComparePair& comparePair)
    : srcAgent(srcAgent), targAgent(targAgent), comparePair(comparePair)
{ }

Validation::~Validation() = default;

void Validation::fillRemote(const MetaTableDescription& description, const QVConnectionDatatypes& datatypes,
                            Remote& remote) const
{
    for (const MetaResultObject& item : description.getColumns()) {
        // A column without a format is dropped, unless a catalogue is missing, in which case
        // formats are not relied on and every column is kept.
        ValidationColumn column = ValidationColumn::fromDescription(item);
        if (column.getFormat() == QVFormat::None && !datatypeNamesOnly)
            continue;
        remote.columns.emplace(column.getName(), column); // a repeated name keeps its first column
    }
    remote.indices = description.getIndices();
    remote.datatypes = datatypes;
}

void Validation::fillMissingFormats(Columns& srcList, Columns& targList, const Remote& srcRemote,
                                    const Remote& targRemote)
{
    // Only the common prefix is touched; the extra entries of a longer list are left for
    // checkPairs to mark.
    size_t shorter = std::min(srcList.size(), targList.size());
    for (size_t i = 0; i < shorter; ++i) {
        ValidationColumn& s = srcList[i];
        ValidationColumn& t = targList[i];
        // A pair in which either column already has a format is left as defined; only a pair with
        // no format on both sides takes both formats from the catalogues.
        if (s.getFormat() != QVFormat::None || t.getFormat() != QVFormat::None)
            continue;
        s.setFormat(srcRemote.datatypes.getDatatypeFormat(s.getDatatype()));
        t.setFormat(targRemote.datatypes.getDatatypeFormat(t.getDatatype()));
    }
}

int Validation::validateWith(const MetaTableDescription& srcDescription, const MetaTableDescription& targDescription,
                             const QVConnectionDatatypes& srcDatatypes, const QVConnectionDatatypes& targDatatypes)
{
    // Either catalogue being empty sets name-only mode for the whole run: fillRemote keeps
    // formatless columns, and checkPair compares datatype numbers.
    datatypeNamesOnly = srcDatatypes.isEmpty() || targDatatypes.isEmpty();
    src.tableName = comparePair.getSrcQualifiedTableName();
    targ.tableName = comparePair.getTargQualifiedTableName();

    Remote srcRemote;
    Remote targRemote;
    fillRemote(srcDescription, srcDatatypes, srcRemote);
    fillRemote(targDescription, targDatatypes, targRemote);
    appendDefined(comparePair.getHashColumnPairs(), srcColumns, targColumns);
    appendDefined(comparePair.getLiteralColumnPairs(), srcColumns, targColumns);
    appendDefined(comparePair.getKeyColumnPairs(), srcKeyColumns, targKeyColumns);
    fillMissingFormats(srcColumns, targColumns, srcRemote, targRemote);
    fillMissingFormats(srcKeyColumns, targKeyColumns, srcRemote, targRemote);

    int code = checkColumns(srcRemote, srcColumns, 0);
    if (code == 0)
        code = checkColumns(targRemote, targColumns, 1);
    if (code == 0)
        code = checkPairs(srcColumns, targColumns, false);
    // Both indexes are checked so that both detail sets get filled, but a source failure's code is
    // the one returned.
    if (code == 0) {
        int srcCode = checkIndex(srcRemote, 0);
        int targCode = checkIndex(targRemote, 1);
        code = srcCode != 0 ? srcCode : targCode;
    }
    if (code == 0) {
        // No keys at all gives 21 and unequal key counts give 20, both before any key pair is
        // compared.
        if (srcKeyColumns.empty() && targKeyColumns.empty())
            code = 21;
        else if (srcKeyColumns.size() != targKeyColumns.size())
            code = 20;
        else
            code = checkPairs(srcKeyColumns, targKeyColumns, true);
    }
    result = code;
    return result;
}

int Validation::checkColumn(ValidationColumn& defined, const ValidationColumn& remote,
                            const QVConnectionDatatypes& datatypes, int side, bool isKey)
{
    // A code is a base plus a side offset plus a step. For example, a format mismatch on a target
    // key gives 35 + 5 = 40; on a source column it gives 22. Too large a precision adds 1 and an
    // unsupported scale adds 4.
    const int base = isKey ? 35 : 22;
    const int sideOffset = side == 0 ? 0 : 5;
    Details& d = details(side);
    int code = 0;

    bool sameType;
    // With an unknown defined datatype number the names are compared; in either branch, the
    // remote's old type also matches, so a column whose type was changed still passes when the
    // defined type equals the old one.
    if (defined.getDatatypeNumber() == kUnknownDatatypeNumber) {
        sameType = remote.getDatatype() == defined.getDatatype() ||
                   (!remote.getOldType().empty() && remote.getOldType() == defined.getDatatype());
    } else {
        int32_t oldNumber =
            remote.getOldType().empty() ? kUnknownDatatypeNumber : getDatatypeNumber(remote.getOldType());
        sameType = remote.getDatatypeNumber() == defined.getDatatypeNumber() ||
                   (oldNumber != kUnknownDatatypeNumber && oldNumber == defined.getDatatypeNumber());
    }
    // The checks run in order and stop at the first failure: type, then format conversion, then
    // precision, then scale.
    if (!sameType) {
        defined.setStatus(isKey ? ValidationColumn::KeyDatatype : ValidationColumn::ColumnDatatype);
        code = isKey ? (side == 0 ? 16 : 17) : (side == 0 ? 4 : 6);
    } else if (remote.getFormat() != defined.getFormat() &&
               !datatypes.getConversion(remote.getFormat()).canConvertTo(defined.getFormat())) {
        defined.setStatus(ValidationColumn::FormatNotSupported);
        code = base + sideOffset;
        d.formatName = formatName(defined.getFormat());
        d.remoteFormatName = formatName(remote.getFormat());
    } else if (defined.getPrecision() != -1 && remote.getPrecision() > 0 &&
               defined.getPrecision() > remote.getPrecision()) {
        defined.setStatus(ValidationColumn::PrecisionTooBig);
        code = base + 1 + sideOffset;
        d.precision = defined.getPrecision();
        d.remotePrecision = remote.getPrecision();
    } else if (defined.getScale() > 0 && !datatypes.getFormat(defined.getFormat()).hasScale()) {
        defined.setStatus(ValidationColumn::ScaleNotSupported);
        code = base + 4 + sideOffset;
        d.formatName = formatName(defined.getFormat());
    }
    // Details are written only on failure, so a passing column leaves the details of an earlier
    // failure in place.
    if (code != 0) {
        d.columnName = defined.getName();
        d.definedType = ValidationColumn::datatypeText(defined);
        d.remoteType = ValidationColumn::datatypeText(remote);
    }
    return code;
}

int Validation::checkColumns(const Remote& remote, Columns& columns, int side)
{
    int code = 0;
    for (ValidationColumn& defined : columns) {
        // A missing column records 3 for the source or 5 for the target, and the loop goes on; a
        // later failing column overwrites the code and the column name, so the last failure is the
        // one reported.
        RemoteMap::const_iterator hit = remote.columns.find(defined.getName());
        if (hit == remote.columns.end()) {
            defined.setStatus(ValidationColumn::ColumnNotFound);
            code = side == 0 ? 3 : 5;
            details(side).columnName = defined.getName();
            continue;
        }
        int x = checkColumn(defined, hit->second, remote.datatypes, side, false);
        // The lob flag is taken only from a column that passed its check.
        if (x == 0)
            defined.setLob(hit->second.isLob());
        else
            code = x;
    }
    return code;
}

int Validation::checkPairs(Columns& srcList, Columns& targList, bool isKey)
{
    // Unequal lengths mark every entry past the shorter list as BeyondOtherList and give 7 without
    // comparing any pair.
    if (srcList.size() != targList.size()) {
        Columns& longer = srcList.size() > targList.size() ? srcList : targList;
        for (size_t i = std::min(srcList.size(), targList.size()); i < longer.size(); ++i)
            longer[i].setStatus(ValidationColumn::BeyondOtherList);
        return 7;
    }
    int code = 0;
    // Every pair is checked so that each gets its status; the code and details of the last failing
    // pair are the ones that stand.
    for (size_t i = 0; i < srcList.size(); ++i) {
        int x = checkPair(srcList[i], targList[i], isKey);
        if (x != 0)
            code = x;
    }
    return code;
}

int Validation::checkPair(ValidationColumn& a, ValidationColumn& b, bool isKey)
{
    // The base is 32 for columns and 45 for keys, plus 1 for precisions and 2 for scales; for
    // example, differing key scales give 47.
    const int base = isKey ? 45 : 32;
    // Without catalogues formats say nothing: the datatype numbers decide.
    int status = 0;
    // In this mode precision and scale are not compared either.
    if (datatypeNamesOnly) {
        if (a.getDatatypeNumber() != b.getDatatypeNumber())
            status = ValidationColumn::PairFormats;
    } else if (a.getFormat() != b.getFormat()) {
        status = ValidationColumn::PairFormats;
    } else if (a.getPrecision() != b.getPrecision()) {
        status = ValidationColumn::PairPrecisions;
        src.precision = a.getPrecision();
        targ.precision = b.getPrecision();
    } else if (a.getScale() != b.getScale()) {
        status = ValidationColumn::PairScales;
        src.scale = a.getScale();
        targ.scale = b.getScale();
    }
    if (status == 0)
        return 0;
    int code = base;
    if (status == ValidationColumn::PairPrecisions)
        code = base + 1;
    if (status == ValidationColumn::PairScales)
        code = base + 2;
    a.setStatus(status);
    b.setStatus(status);
    src.columnName = a.getName();
    src.definedType = ValidationColumn::datatypeText(a);
    src.formatName = formatName(a.getFormat());
    targ.columnName = b.getName();
    targ.definedType = ValidationColumn::datatypeText(b);
    targ.formatName = formatName(b.getFormat());
    return code;
}

int Validation::checkIndex(const Remote& remote, int side)
{
    // With no index name, the keys are only looked up by name among the table's columns.
    std::string name = side == 0 ? comparePair.getSrcPkeyName() : comparePair.getTargPkeyName();
    if (name.empty())
        return checkKeyColumnsByName(remote, side);
    Details& d = details(side);
    auto index = std::find_if(remote.indices.begin(), remote.indices.end(),
                              [&name](const MetaResultObject& item) { return item.getName() == name; });
    // A named index that the description lacks gives 10 for the source or 11 for the target.
    if (index == remote.indices.end()) {
        d.indexName = name;
        return side == 0 ? 10 : 11;
    }
    std::vector<std::string> columns;
    bool ordered = true;
    bool typeSeen = false;
    // Column names are the kind 2 elements in index order; only the first kind 1 element decides
    // the order.
    for (const MetaResultObjectElement& element : index->getElements()) {
        if (element.getKind() == 2)
            columns.push_back(element.getValue());
        if (element.getKind() == 1 && !typeSeen) {
            typeSeen = true;
            ordered = element.getValue() != kUnorderedIndexType;
        }
    }
    int code = checkKeyIndex(columns, remote, side, ordered);
    if (code != 0) {
        d.indexName = name;
        // Counts are recorded for the message only when the index check failed.
        d.keyCount = static_cast<int>(comparePair.getKeyColumnPairs().size());
        d.indexColumnCount = static_cast<int>(columns.size());
    }
    return code;
}

int Validation::checkKeyIndex(const std::vector<std::string>& indexColumns, const Remote& remote, int side,
                              bool ordered)
{
    Columns& keys = keyColumns(side);
    Details& d = details(side);
    // The index must have exactly as many columns as there are defined keys on this side;
    // otherwise the code is 12 or 13.
    if (indexColumns.size() != keys.size())
        return side == 0 ? 12 : 13;

    auto inIndex = [&indexColumns](const std::string& name) {
        return std::find(indexColumns.begin(), indexColumns.end(), name) != indexColumns.end();
    };
    // Take keys (A, B) against an ordered index (B, A): A is not at position 0 but is in the
    // index, so it fails with 18 or 19. For an unordered index, membership alone passes.
    for (size_t i = 0; i < keys.size(); ++i) {
        ValidationColumn& key = keys[i];
        if (ordered && key.getName() == indexColumns[i])
            continue;
        if (!inIndex(key.getName())) {
            key.setStatus(ValidationColumn::KeyNotFound);
            d.columnName = key.getName();
            return side == 0 ? 14 : 15;
        }
        if (ordered) {
            key.setStatus(ValidationColumn::KeyPosition);
            d.columnName = key.getName();
            return side == 0 ? 18 : 19;
        }
    }

    // Only after the positions pass are the keys checked like ordinary columns, stopping at the
    // first failure, unlike checkColumns, which goes on.
    for (ValidationColumn& key : keys) {
        RemoteMap::const_iterator hit = remote.columns.find(key.getName());
        if (hit == remote.columns.end()) {
            key.setStatus(ValidationColumn::KeyNotFound);
            d.columnName = key.getName();
            // A key absent from the table's columns is reported like a missing column, 3 or 5, and
            // marked KeyNotFound.
            return side == 0 ? 3 : 5;
        }
        int x = checkColumn(key, hit->second, remote.datatypes, side, true);
        if (x != 0)
            return x;
        key.setStatus(ValidationColumn::KeyValid);
    }
    return 0;
}

int Validation::checkKeyColumnsByName(const Remote& remote, int side)
{
    int code = 0;
    // Works like checkColumns but for keys: every key is visited, passing keys are marked
    // KeyValid, and the last failure's code stands.
    for (ValidationColumn& key : keyColumns(side)) {
        RemoteMap::const_iterator hit = remote.columns.find(key.getName());
        if (hit == remote.columns.end()) {
            key.setStatus(ValidationColumn::KeyNotFound);
            code = side == 0 ? 3 : 5;
            details(side).columnName = key.getName();
            continue;
        }
        int x = checkColumn(key, hit->second, remote.datatypes, side, true);
        if (x != 0)
            code = x;
        else
            key.setStatus(ValidationColumn::KeyValid);
    }
    return code;
}
