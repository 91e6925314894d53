#pragma once
// The seven repository tables of compare pairs and the codes they store,
// shared by the create, load and update steps of QVComparePairImp.
//
// Every row carries GROUP_ID and COMPARE_PAIR_ID and is addressed by both.
// Yes/no columns hold "Y " or "N ", sides "S " or "T ", partition kinds
// "S " / "E " and key kinds "A " / "X " / "Z " (letter, then a blank). Readers
// trim trailing blanks in the statement and compare with the bare letter
// (QVComparePairImp::flagText), so a stored "Y" reads like "Y ".
//   COMPARE_PAIRS    one main row
//   TABLE_INFO       one row: catalog and schema names of both sides
//   COMPARE_COLUMNS  one row per key, hash and literal pair and omitted column;
//                    one role flag is "Y ", COLUMN_ID counts within the role
//   FORMATS          one row per pair side with a format, by role and COLUMN_ID
//   PARTITION_INFO   one row per partition of a side, ordered by PARTITION_ID
//   ENSCRIBE_INFO    one row per NonStop setting of a side (PARAM_ID 1101..1111)
//   COMPARE_PAIR_KEY the last id handed out
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "platform/db/RWDBColumn.h"
#include "platform/db/RWDBFunctions.h"

namespace comparepair {

inline const char* const kPairs = "COMPARE_PAIRS";
inline const char* const kTableInfo = "TABLE_INFO";
inline const char* const kColumns = "COMPARE_COLUMNS";
inline const char* const kFormats = "FORMATS";
inline const char* const kPartitions = "PARTITION_INFO";
inline const char* const kEnscribeInfo = "ENSCRIBE_INFO";
inline const char* const kKey = "COMPARE_PAIR_KEY";
inline const char* const kGroups = "GROUPS";
inline const char* const kPairId = "COMPARE_PAIR_ID";
inline const char* const kGroupId = "GROUP_ID";

// The stored form of a yes/no value and of a side.
inline const char* flag(bool yes)
{
    return yes ? "Y " : "N ";
}
inline const char* sideCode(QVComparePair::side side)
{
    return side == QVComparePair::source ? "S " : "T ";
}

// The column with trailing blanks removed, read back under its own name.
inline RWDBExpr trimmed(const RWDBTable& table, const char* column)
{
    return rwdbTrimTrailing(table[column]).as(column);
}

// Ids are unsigned in the repository and bound as such.
inline unsigned unsignedId(int32_t id)
{
    return static_cast<unsigned>(id);
}

} // namespace comparepair
