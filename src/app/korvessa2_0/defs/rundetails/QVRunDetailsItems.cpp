// The run-detail item tables: the wire-id runs of the three kinds and the
// wire ids whose values are stored as integers.
#include <iterator>

#include "app/korvessa2_0/defs/rundetails/QVRunDetails.h"

namespace {

// One kind's items: the wire ids first..last are items first - offset ...
struct ItemRun {
    int32_t firstWireId;
    int32_t lastWireId;
    int32_t offset; // wire id - item
};

const ItemRun kItemRuns[] = {
    {1401, 1456, 1399}, // jobs: items 2-57
    {1501, 1515, 1441}, // groups: items 60-74
    {1601, 1694, 1524}, // compare pairs: items 77-170
};

// Wire ids of the integer items, as inclusive ranges; every other item is a
// string item.
struct WireRange {
    int32_t first;
    int32_t last;
};

const WireRange kIntegerItems[] = {
    {1402, 1412}, {1414, 1415}, {1417, 1418}, {1420, 1421}, {1424, 1425}, {1430, 1430}, {1439, 1445},
    {1448, 1448}, {1451, 1451}, {1453, 1453}, {1456, 1456}, {1501, 1505}, {1508, 1508}, {1511, 1511},
    {1515, 1515}, {1602, 1612}, {1614, 1615}, {1617, 1618}, {1620, 1621}, {1624, 1625}, {1630, 1630},
    {1639, 1639}, {1661, 1661}, {1680, 1692}, {1694, 1694},
};

// Item bounds of each kind (exclusive), by kind number.
struct KindBounds {
    int lower;
    int upper;
};

const KindBounds kKinds[] = {
    {QVRunDetails::JobDetailsFirst, QVRunDetails::JobDetailsLast},
    {QVRunDetails::GroupDetailsFirst, QVRunDetails::GroupDetailsLast},
    {QVRunDetails::CPDetailsFirst, QVRunDetails::CPDetailsLast},
};

} // namespace

QVRunDetails::QVRunDetailsItem QVRunDetails::toItem(int32_t wireId)
{
    for (const ItemRun& run : kItemRuns)
        if (wireId >= run.firstWireId && wireId <= run.lastWireId)
            return static_cast<QVRunDetailsItem>(wireId - run.offset);
    return NoItem;
}

int32_t QVRunDetails::fromItem(QVRunDetailsItem item)
{
    for (const ItemRun& run : kItemRuns)
        if (item >= run.firstWireId - run.offset && item <= run.lastWireId - run.offset)
            return item + run.offset;
    return 0;
}

bool QVRunDetails::isStringItem(QVRunDetailsItem item)
{
    const int32_t wireId = fromItem(item);
    if (wireId == 0)
        return false; // no item counts as integer
    for (const WireRange& range : kIntegerItems)
        if (wireId >= range.first && wireId <= range.last)
            return false;
    return true;
}

bool QVRunDetails::isItemOfKind(int kind, QVRunDetailsItem item)
{
    if (kind < 0 || kind >= static_cast<int>(std::size(kKinds)))
        return false;
    return item > kKinds[kind].lower && item < kKinds[kind].upper;
}
