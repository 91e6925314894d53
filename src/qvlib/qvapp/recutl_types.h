// Column data-type assignment and classification of the trail record
// utilities (component qvapp.util.rec).
#ifndef QVLIB_QVAPP_RECUTL_TYPES_H
#define QVLIB_QVAPP_RECUTL_TYPES_H

#include <cstdint>

struct col_def;

// Characters needed for a number of precision p and scale s as text.
int32_t qvGetRequiredAsciiLength(int32_t precision, int32_t scale);

void qvAssignNumberSubDataType(col_def* col, int32_t precision);
// Fewer than 19 digits: an 8-byte integer (134); more: varying text (64).
void qvAssignFixedPrecDataType(col_def* col, int32_t precision, int32_t scale);
void qvAssignAsciiFloatDataType(col_def* col);
void qvAssignNativeFloatDataType(col_def* col);

// Tests on a column (by data type and sub-type).
int qvIsAsciiNumCol(const col_def* col);
int qvIsNumberInternalType(const col_def* col);
int qvIsFloat(const col_def* col);
int qvIsFixedPrec(const col_def* col);
int qvIsNcharColumn(const col_def* col);
int qvIsGuidColumn(const col_def* col);
int qvIsBinaryColumn(const col_def* col);
int qvIsPeriodColumn(const col_def* col);

// Tests on a data-type code.
int qvIsCharType(int32_t type);
int qvIsVarcharType(int32_t type);
int qvIsVaryingType(int32_t type);
int qvIsIntervalType(int32_t type);
int qvIsDateType(int32_t type);
int qvIsBinaryFloatType(int32_t type);
int qvIsBinaryType(int32_t type);

#endif
