// The column definition of the library's table, record and conversion
// modules, with its value buffer.
#ifndef QVLIB_QVSTD_COL_DEF_H
#define QVLIB_QVSTD_COL_DEF_H

#include <cstdint>

struct col_io_def {
    void* data_ptr;
    int32_t bytes_retrieved;
    int32_t bytes_retrieved_before;
    int32_t max_inline_len;
    uint32_t crc32;
    int32_t lob_in_mem;
    int32_t targ_lob_mem;
    int32_t val_is_null;
    int32_t fetch_val;
    int32_t force_binary;
    int16_t null_indicator;
    int32_t bind_it;
    void* iodesc;
    void* lob_loc;
    int32_t alloced_temp_lob;
    int32_t after_exists;
    int32_t actual_col_length;
};

struct col_def {
    uint32_t null : 1; // the value carries a 2-byte null indicator
    uint32_t bump_if_odd : 1;
    int16_t nullable;
    int32_t computed_col_type;
    uint32_t int_len; // internal length
    uint32_t ext_len; // external (text) length
    uint32_t bin_len; // binary length
    uint32_t tab_len;
    int16_t data_type;
    int16_t native_data_type;
    int16_t sub_data_type;
    int32_t charset_id;
    int32_t fetch_offset;
    int32_t fetch_offset_ext;
    int32_t data_offset;
    uint32_t ascii_len;
    int32_t ascii_offset;
    int16_t most_sig_dt; // first field of a datetime or interval qualifier
    int16_t least_sig_dt; // last field
    int8_t high_precision;
    int8_t low_precision;
    int8_t c_type;
    int8_t col_signed;
    uint8_t bind_type;
    int16_t scale;
    int16_t elementary;
    int16_t part_of_key;
    int16_t part_of_supplog;
    int16_t level;
    int16_t redefine;
    int32_t precision;
    int16_t occurs;
    int16_t sql_bind_type;
    char* name;
    int16_t binary_input;
    int16_t tlf_input;
    int32_t mapped_char_len;
    int16_t use_precision;
    uint32_t redefine_idx;
    int16_t alt_col_id;
    int32_t is_lob;
    int32_t partial_is_possible;
    int32_t is_numeric;
    int32_t is_xml;
    int32_t is_unusedColumn;
    int32_t is_urowid;
    int32_t lob_object_id;
    int32_t lob_data_object_id;
    char* data_type_str;
    col_io_def io;
    col_io_def* io2;
    int16_t col_idx;
    uint32_t defaultval_len;
    void* defaultval;
    void* udt;
};

#endif
