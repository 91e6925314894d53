// The col elements of a record's sides and the column-difference counts.
#include <cstring>

#include "app/korvessa2_0/run/oosxml/Base64.h"
#include "app/korvessa2_0/run/oosxml/FloatValueText.h"
#include "app/korvessa2_0/run/oosxml/OOSXMLImp.h"
#include "app/korvessa2_0/run/oosxml/OOSXMLText.h"

namespace {

// The name used at the row-hash position for both the source and target sides, in the counts and
// in the col elements.
const char kRowHashName[] = "QVROWHASH";

// The name of the column behind a layout value in its side's description.
std::string columnName(const TableInfo& table, const C_ColumnValue& value)
{
    const std::vector<ColumnInfo>& columns = table.getColumns();
    // A negative or out-of-range column index gives an empty name instead of failing.
    if (value.column < 0 || size_t(value.column) >= columns.size())
        return std::string();
    return columns[size_t(value.column)].getName();
}

// Put in place of a side that has no value, so that differ always passes two values to the
// comparison.
const C_ColumnValue kAbsent = {nullptr, COLCMP_NO_VALUE, 0, -1};

// Whether two values differ under a compare type, by the column comparison
// over a one-slot locator of their own.
bool differ(const C_ColumnValue* source, const C_ColumnValue* target, int32_t compareType)
{
    // The values are copied into a local array that the locator points into, so the comparison
    // cannot touch the row layout's own locator.
    C_ColumnValue values[2] = {source != nullptr ? *source : kAbsent, target != nullptr ? *target : kAbsent};
    int type = compareType;
    // A single position whose maps both send column 0 to slot 0, with no row-hash slot (-1), so
    // compareColumn(locator, 0, 0) compares just these two values under the given type.
    int map = 0;
    C_ColumnLocator locator;
    locator.count = 1;
    locator.sourceColumnCount = 1;
    locator.targetColumnCount = 1;
    locator.sourceMap = &map;
    locator.targetMap = &map;
    locator.sourceValues = &values[0];
    locator.targetValues = &values[1];
    locator.compareTypes = &type;
    locator.rowHashSlot = -1;
    return COLCMP_compareColumn(&locator, 0, 0) != 0;
}

} // namespace

// Starts each export with every countable pair at 0, so pairs that never differ are still listed
// in the control file. Pairs with the same two names share one entry.
void OOSXMLImp::prepareColumnDiffs()
{
    columnDiffs_.clear();
    const C_ColumnLocator* locator = layout_.getLocator();
    const int positions = locator != nullptr ? locator->count : 0;
    // There is one flag per locator position, then one per source hash column. For example, 5
    // positions and 2 hash columns give 7 flags, with hash column j at index 5 + j.
    diffFlagCount_ = positions + int32_t(sourceHash_.size());
    diffFlags_.assign(size_t(diffFlagCount_), 0);
    for (int p = 0; p < positions; ++p) {
        // The row-hash slot is checked first. Any other key position gets no entry, because
        // countColumnDiffs never counts key positions.
        if (p == locator->rowHashSlot)
            columnDiffs_[OOSXMLColumnPair{kRowHashName, kRowHashName}] = 0;
        else if (!locator->sourceValues[p].isKey)
            columnDiffs_[OOSXMLColumnPair{columnName(source_, locator->sourceValues[p]),
                                          columnName(target_, locator->targetValues[p])}] = 0;
    }
    for (size_t j = 0; j < sourceHash_.size(); ++j)
        columnDiffs_[OOSXMLColumnPair{sourceHash_.getName(j), targetHash_.getName(j)}] = 0;
}

// Runs only for update records, after loadRows and parseRow have loaded the record. Each flag is
// cleared first, so a flag from an earlier record never carries over to a column that matches now.
void OOSXMLImp::countColumnDiffs()
{
    const C_ColumnLocator* locator = layout_.getLocator();
    const int positions = locator != nullptr ? locator->count : 0;
    for (int p = 0; p < positions; ++p) {
        diffFlags_[size_t(p)] = 0;
        // compareColumn answers nonzero when the two values at position p differ.
        if (locator->sourceValues[p].isKey || layout_.compareColumn(p, false) == 0)
            continue;
        const std::string sourceName =
            p == locator->rowHashSlot ? kRowHashName : columnName(source_, locator->sourceValues[p]);
        const std::string targetName =
            p == locator->rowHashSlot ? kRowHashName : columnName(target_, locator->targetValues[p]);
        ++columnDiffs_[OOSXMLColumnPair{sourceName, targetName}];
        diffFlags_[size_t(p)] = 1;
    }
    for (size_t j = 0; j < sourceHash_.size(); ++j) {
        unsigned char& flag = diffFlags_[size_t(positions) + j];
        flag = 0;
        // Both sides are compared under the source hash column's compare type.
        if (!differ(sourceHash_.getValue(j), targetHash_.getValue(j), sourceHash_.getCompareType(j)))
            continue;
        ++columnDiffs_[OOSXMLColumnPair{sourceHash_.getName(j), targetHash_.getName(j)}];
        flag = 1;
    }
}

bool OOSXMLImp::writeColumnDiffs()
{
    // Pairs are written in position order and then in hash-column order. Any write failure stops
    // the list.
    const C_ColumnLocator* locator = layout_.getLocator();
    const int positions = locator != nullptr ? locator->count : 0;
    // The last position is the row hash: counted, never listed.
    for (int p = 0; p + 1 < positions; ++p)
        if (!writeColumnDiff(columnName(source_, locator->sourceValues[p]),
                             columnName(target_, locator->targetValues[p])))
            return false;
    for (size_t j = 0; j < sourceHash_.size(); ++j)
        if (!writeColumnDiff(sourceHash_.getName(j), targetHash_.getName(j)))
            return false;
    return true;
}

// The locator must be non-null here; writeSide calls this only for positions below the locator's
// count. For records other than updates, the flag is -1, so the element has no diff attribute.
bool OOSXMLImp::writeRowColumn(bool isSource, int position, bool isUpdate)
{
    const C_ColumnLocator* locator = layout_.getLocator();
    const C_ColumnValue& value = isSource ? locator->sourceValues[position] : locator->targetValues[position];
    const bool isRowHash = position == locator->rowHashSlot;
    const std::string name = isRowHash ? kRowHashName : columnName(isSource ? source_ : target_, value);
    const int diffFlag = isUpdate ? diffFlags_[size_t(position)] : -1;
    return writeColumn(name, &value, locator->compareTypes[position], isRowHash, diffFlag);
}

bool OOSXMLImp::writeHashColumn(bool isSource, size_t j, bool isUpdate)
{
    const HashColumns& hash = isSource ? sourceHash_ : targetHash_;
    const C_ColumnLocator* locator = layout_.getLocator();
    // The same index scheme prepareColumnDiffs used: positions first, then hash column j.
    const size_t flag = size_t(locator != nullptr ? locator->count : 0) + j;
    // A target with more hash columns than the source has no flags for them.
    const int diffFlag = isUpdate && flag < diffFlags_.size() ? diffFlags_[flag] : -1;
    return writeColumn(hash.getName(j), hash.getValue(j), hash.getCompareType(j), false, diffFlag);
}

// Picks the first form that fits. Hex applies only for the row hash with a real length; then comes
// an empty value, then null (NULL_LENGTH, a negative length or no data), then float text, then
// escaped printable text, and otherwise base64. For example, row-hash bytes 0x1F 0xA0 give
// val="1fa0".
bool OOSXMLImp::writeColumn(const std::string& name, const C_ColumnValue* value, int32_t compareType, bool hex,
                            int diffFlag)
{
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* bytes = value != nullptr ? value->data : nullptr;
    const int length = value != nullptr ? value->length : COLCMP_NO_VALUE;

    // element_ is one buffer reused for every element, and each element starts it over.
    element_ = "      <col name=\"";
    element_ += escapeAttribute(name);
    element_ += "\"";
    if (hex && length >= 0 && length != COLCMP_NO_VALUE) {
        element_ += " hex=\"y\" val=\"";
        for (int i = 0; i < length; ++i) {
            element_ += kDigits[bytes[i] >> 4];
            element_ += kDigits[bytes[i] & 0x0F];
        }
        element_ += "\" ";
    } else if (length == 0 || length == COLCMP_NO_VALUE) {
        element_ += " val=\"\" ";
    } else if (length == COLCMP_NULL_LENGTH || length < 0 || bytes == nullptr) {
        element_ += " val=\"null\" ";
    } else if (compareType == COLCMP_TYPE_BINARY_FLOAT) {
        element_ += " val=\"" + formatFloatValue(bytes, length) + "\" ";
    } else if (isPrintableText(bytes, length)) {
        element_ += " val=\"";
        appendEscaped(element_, bytes, length);
        element_ += "\" ";
    } else {
        element_ += " base64val=\"" + base64Encode(bytes, size_t(length)) + "\" isbinary=\"y\" ";
    }
    if (diffFlag >= 0)
        element_ += diffFlag != 0 ? "diff=\"y\"" : "diff=\"n\"";
    element_ += "/>\n";
    // The element goes to the current chunk file, so startChunk must have opened one.
    return write(chunkFile_, element_);
}
