// The standard header of a trail change record: a byte layout whose offsets
// are fixed (the byte-order conversion and the record utilities address its
// fields by offset). Multi-byte fields are in the host's byte order.
#ifndef QVLIB_QVSTD_STD_REC_HDR_H
#define QVLIB_QVSTD_STD_REC_HDR_H

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct std_rec_hdr {
    char hdr_ind; // "E" when built by the library
    uint8_t partition; // 4 for the data operations, else 0
    uint8_t undoflag;
    char before_after_ind;
    int32_t rec_len; // length of the record data
    uint8_t io_type; // record type
    uint8_t orig_io_type; // record type as first written
    uint8_t orig_node;
    uint8_t unused1;
    int64_t audit_ts; // I/O time, a Julian timestamp in microseconds
    int64_t audit_pos;
    int32_t audit_rba;
    char trans_ind; // a blank when built by the library
    char format_type; // "R" when built by the library
    uint8_t syskey_len;
    uint8_t incomplete_ind;
    uint8_t continued;
    uint8_t rec_count;
    uint8_t rec_hdr_info;
    uint8_t rec_data_info;
    uint8_t rec_qvs_info;
    uint8_t rec_user_info;
    uint8_t unused2[2];
    int32_t rec_info_usable;
    char table[1]; // table name, NUL-ended; the header ends after it
};
#pragma pack(pop)

static_assert(offsetof(std_rec_hdr, rec_len) == 4, "record header layout");
static_assert(offsetof(std_rec_hdr, io_type) == 8, "record header layout");
static_assert(offsetof(std_rec_hdr, audit_ts) == 12, "record header layout");
static_assert(offsetof(std_rec_hdr, audit_pos) == 20, "record header layout");
static_assert(offsetof(std_rec_hdr, audit_rba) == 28, "record header layout");
static_assert(offsetof(std_rec_hdr, trans_ind) == 32, "record header layout");
static_assert(offsetof(std_rec_hdr, rec_info_usable) == 44, "record header layout");
static_assert(offsetof(std_rec_hdr, table) == 48, "record header layout");

// The fixed part of the header; the whole header is this plus the table
// name's length plus its terminator.
enum { STD_REC_HDR_FIXED_LENGTH = 48 };

#endif
