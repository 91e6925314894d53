// The table definition of the library's table, record and conversion modules:
// one table or file with its columns. The library stores and dumps most fields;
// their meaning is the callers'.
#ifndef QVLIB_QVSTD_FILE_DEF_H
#define QVLIB_QVSTD_FILE_DEF_H

#include <cstdint>

#include "qvlib/qvstd/col_def.h"

// ftype flags
enum : uint32_t {
    // Marks the table as audited; the library itself does not test this bit.
    FILE_DEF_AUDITED = 0x4,
    // lecnv's isSqlTable treats a table as SQL when any of these bits is set, so its records are
    // converted column by column at each fetch_offset rather than by the group-level walk used for
    // files.
    FILE_DEF_SQL_TYPE = 0xE0, // any of these bits
    FILE_DEF_REFRESH = 0x400,
    FILE_DEF_INDEX_COMPRESS = 0x800
};

// One hash of the external comparison.
struct file_def_hash {
    int32_t val;
    int64_t num_bytes;
};

// One table description: lecnv reads the name, ftype, the column array and its count,
// group_level_access and syskey from it, and writes none of them.
struct file_def {
    // lecnv passes this name into each of its conversion messages (1161 to 1164).
    char tandem_file[778]; // qualified table name, NUL-ended
    char odbc_table[778];
    char fname[24];
    char* definition_name;
    int16_t object_type;
    int32_t object_id;
    int32_t data_object_id;
    int16_t num_alt_object_ids;
    int32_t* alt_object_ids;
    int32_t user_id;
    char primary_key_name[260];
    // A set of the FILE_DEF_* bits above.
    uint32_t ftype;
    // lecnv rejects any compressed item whose column number falls outside 0 to num_cols - 1 with
    // message 1161, which also carries this count.
    int16_t num_cols;
    int16_t total_cols;
    // For files, lecnv treats the entries after a column as its children for as long as their
    // level stays above its own, so the order of the array encodes the group hierarchy.
    col_def* cols; // num_cols entries
    // When non-zero, lecnv's file conversion leaves the record untouched.
    int16_t group_level_access;
    int16_t num_key_cols;
    int32_t fetch_rec_len;
    int32_t fetch_rec_len_ext;
    int16_t* keys; // num_key_cols column numbers
    int32_t using_pseudo_key;
    // When non-zero, the whole-record file conversion first converts cols[0] at offset 0 of the
    // data.
    int16_t syskey;
    int16_t fetch_problem;
    int16_t where_clause;
    char* names_buf;
    int16_t names_len;
    int8_t source;
    int8_t target;
    int16_t from_param;
    int32_t perm_problem;
    void* extr_ptr;
    int32_t ascii_rec_len;
    int32_t num_bad_recs;
    int32_t num_warn_recs;
    int32_t num_compressed_recs;
    int32_t num_inserts;
    int32_t num_updates;
    int32_t num_deletes;
    int32_t err_hdl_flag;
    int16_t is_query;
    char* query;
    int32_t has_long;
    int32_t has_unused_cols;
    int16_t has_lobs;
    int16_t has_partial_types;
    int32_t fetch_all_vals;
    int32_t has_xml;
    int32_t has_udts;
    int32_t retrieved_pk;
    void* pk_fetch_stmt;
    int32_t fetch_before_filter;
    struct {
        int16_t colid_type;
        int16_t do_inserts;
        int16_t do_updates;
        int16_t do_deletes;
        uint32_t include_cols;
    } trig;
    struct {
        int32_t use_supp;
        int16_t clucols;
        int16_t alt_long_colid;
        int16_t long_colid;
        int32_t max_long_len;
        void* cur_rowid;
        unsigned char cur_scn[20];
    } sarvexinfo;
    struct {
        int32_t compare_on;
        char* sql_predicate;
        file_def_hash table_hash;
        file_def_hash row_hash;
        file_def_hash batch_hash;
        int8_t row_delimiter;
        void* src_compare_table;
    } extcomp;
    int32_t num_fks;
    void* fks;
    int32_t uks_are_pk_subset;
    int16_t num_uks;
    void* uks;
    void* ct_fhndl;
    void* source_mapped;
    int32_t has_lob_chunk_data;
    int16_t identity_ordinal;
    int64_t identity_seed;
    int64_t identity_increment;
    int64_t identity_current;
    int32_t identity_reseed;
    int32_t get_befores;
    int32_t longvar_capture;
    int32_t isDropped;
    uint32_t file_idx;
    int32_t isUsingSourcedef;
    int32_t encodingIsEBCDIC;
    struct {
        int32_t cache;
        int32_t incrementBy;
    } seqInfo;
    struct TABUTL_array* uk_status; // unique-key status entries (qvUniqueKeyStatus), may be null
};

#endif
