// Column data-type assignment and classification (component qvapp.util.rec).
#include "qvlib/qvapp/recutl_types.h"

#include "qvlib/qvstd/col_def.h"

namespace {
// Sub-data types of numeric and special columns.
enum { kSubNchar = 1, kSubFloat = 2, kSubFixed = 3, kSubBinary = 4, kSubGuid = 8, kSubPeriod = 9 };
} // namespace

// Text room for a number: precision 0 gives 50. With precision 5, scale 2 gives 7, scale 0 gives
// 6, scale -2 gives 8 and scale 7 gives 10.
int32_t qvGetRequiredAsciiLength(int32_t precision, int32_t scale)
{
    if (precision == 0)
        return 50;
    if (scale < 0)
        return precision - scale + 1;
    if (scale == 0)
        return precision + 1;
    if (scale < precision)
        return precision + 2;
    return scale + 3;
}

void qvAssignNumberSubDataType(col_def* col, int32_t precision)
{
    // A precision of 0 marks the column as float, and any other precision as fixed.
    col->sub_data_type = precision != 0 ? kSubFixed : kSubFloat;
}

void qvAssignFixedPrecDataType(col_def* col, int32_t precision, int32_t scale)
{
    col->precision = precision;
    col->scale = static_cast<int16_t>(scale);
    col->ext_len = static_cast<uint32_t>(qvGetRequiredAsciiLength(precision, scale));
    // A negative scale adds its digits, so precision 10 with scale -3 counts 13. Under 19 digits
    // the column gets type 134 with 8 bytes; at 19 or more it gets type 64 with all lengths equal
    // to ext_len.
    int32_t digits = scale < 0 ? precision - scale : precision;
    if (digits < 19) {
        col->data_type = 134;
        col->int_len = col->bin_len = 8;
        // ext_len is never below the 8 internal bytes.
        if (col->ext_len < 8)
            col->ext_len = 8;
    } else {
        col->data_type = 64;
        col->int_len = col->bin_len = col->ext_len;
    }
    qvAssignNumberSubDataType(col, precision);
}

void qvAssignAsciiFloatDataType(col_def* col)
{
    col->data_type = 64;
    col->sub_data_type = kSubFloat;
    col->precision = 0;
    col->scale = 0;
    // All three lengths are 50, matching qvGetRequiredAsciiLength for precision 0.
    col->int_len = col->bin_len = col->ext_len = 50;
}

void qvAssignNativeFloatDataType(col_def* col)
{
    col->data_type = 141;
    col->precision = 0;
    col->scale = 0;
    col->ext_len = 50;
    // The value is held in 8 bytes, with room for 50 characters of text.
    col->int_len = col->bin_len = 8;
}

int qvIsAsciiNumCol(const col_def* col)
{
    return col->data_type == 64 && (col->sub_data_type == kSubFloat || col->sub_data_type == kSubFixed);
}

int qvIsNumberInternalType(const col_def* col)
{
    // Types 128 to 190 count as numbers, as do type 64 columns marked float or fixed.
    return qvIsAsciiNumCol(col) || (col->data_type >= 128 && col->data_type <= 190);
}

int qvIsFloat(const col_def* col)
{
    return col->sub_data_type == kSubFloat;
}
int qvIsFixedPrec(const col_def* col)
{
    return col->sub_data_type == kSubFixed;
}
int qvIsNcharColumn(const col_def* col)
{
    return col->sub_data_type == kSubNchar;
}
int qvIsGuidColumn(const col_def* col)
{
    return col->sub_data_type == kSubGuid;
}
int qvIsBinaryColumn(const col_def* col)
{
    return col->sub_data_type == kSubBinary;
}
int qvIsPeriodColumn(const col_def* col)
{
    return col->sub_data_type == kSubPeriod;
}

int qvIsCharType(int32_t type)
{
    // Type 191 falls in neither range, while 192 and the interval types count as character types.
    return type < 128 || type > 191;
}
int qvIsVarcharType(int32_t type)
{
    return type == 64 || type == 65;
}
int qvIsVaryingType(int32_t type)
{
    return type == 64 || type == 65 || type == 66 || type == 191;
}
int qvIsIntervalType(int32_t type)
{
    return type >= 195 && type <= 207;
}
int qvIsDateType(int32_t type)
{
    return type == 191 || type == 192;
}
int qvIsBinaryFloatType(int32_t type)
{
    return type >= 140 && type <= 143;
}
// Returns 0 for every type.
int qvIsBinaryType(int32_t)
{
    return 0;
}
