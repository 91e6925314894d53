/*
 * Writes trace dumps of a table definition, its column definitions and a standard record header,
 * one labelled line per field. Each public entry first checks dumpsWrite, then writes a start
 * banner, either a null-pointer line or the fields, and an end banner. The Dump helper pads every
 * label to one column and forwards it to the TDEBUG_write functions, so numbers, addresses, byte
 * ranges and flags line up. The file dump nests column dumps only when asked for columns and the
 * structures flag is on, and it follows the io2 and defaultval pointers only when they are set.
 */
#include "qvlib/qvstd/tdebug_dumps.h"

#include <cstring>
#include <string>

#include "qvlib/qvstd/tdebug.h"

namespace {

// Labels are the field name (after an indent) padded with blanks to a fixed
// column and ended by "=".
class Dump {
public:
    // width is the column the label is padded to, counting the indent; the indent is put in front
    // of every name.
    Dump(int width, const char* indent = "") : width_(width), indent_(indent) { }

    std::string label(const char* name) const
    {
        // Example: width 25, indent "  ", name "crc32" gives "  crc32" (7 characters), padded with
        // 18 blanks to 25 and then ended by "=". A name at or past the width is not cut, and "="
        // follows it directly.
        std::string text = indent_ + name;
        if (static_cast<int>(text.size()) < width_)
            text.append(static_cast<size_t>(width_) - text.size(), ' ');
        return text + "=";
    }
    void number(const char* name, int64_t value) const { TDEBUG_writeNumber(label(name).c_str(), value); }
    void pointer(const char* name, const void* address) const
    {
        // The address goes out as a number, and " (pointer)" after the "=" marks it as an address
        // rather than a count.
        TDEBUG_writeNumber((label(name) + " (pointer)").c_str(),
                           static_cast<int64_t>(reinterpret_cast<uintptr_t>(address)));
    }
    void bytes(const char* name, const void* data, int64_t length) const
    {
        // The length is passed on unchanged, so the caller decides how many bytes at data are
        // written.
        TDEBUG_writeData(label(name).c_str(), data, length);
    }
    // A NUL-ended text; a null text shows as its pointer.
    void text(const char* name, const char* value) const
    {
        // A null text cannot be measured by strlen, so its null address is written instead.
        // Otherwise the bytes up to, and not counting, the terminator are written.
        if (value == nullptr)
            pointer(name, value);
        else
            bytes(name, value, static_cast<int64_t>(std::strlen(value)));
    }
    // The value appears as " true" or " false" after the "=", because the label already ends with
    // "=".
    void flag(const char* name, bool on) const { TDEBUG_writeLine((label(name) + (on ? " true" : " false")).c_str()); }

private:
    int width_;
    std::string indent_;
};

// Dumps follow the trace: nothing while it is off or limited to modules.
bool dumpsWrite()
{
    // The level mask is not tested, so a dump is written under any mask once tracing is active. It
    // is written only while the module list is empty.
    return TDEBUG_isActive() && g_tdebugState.moduleCount == 0;
}

void dumpColumnIo(const col_io_def& io)
{
    // The two-blank indent marks io fields as belonging to the column above. Width 25 is the
    // column-field width, so the "=" signs stay aligned.
    const Dump d(25, "  ");
    d.pointer("data_ptr", io.data_ptr);
    d.number("bytes_retrieved", io.bytes_retrieved);
    d.number("bytes_retrieved_before", io.bytes_retrieved_before);
    d.number("max_inline_len", io.max_inline_len);
    d.number("crc32", io.crc32);
    d.number("lob_in_mem", io.lob_in_mem);
    d.number("targ_lob_mem", io.targ_lob_mem);
    d.number("val_is_null", io.val_is_null);
    d.number("fetch_val", io.fetch_val);
    d.number("force_binary", io.force_binary);
    d.number("null_indicator", io.null_indicator);
    d.number("bind_it", io.bind_it);
    d.pointer("iodesc", io.iodesc);
    d.pointer("lob_loc", io.lob_loc);
    d.number("alloced_temp_lob", io.alloced_temp_lob);
    d.number("after_exists", io.after_exists);
    d.number("actual_col_length", io.actual_col_length);
}

void dumpColumnFields(const col_def& c)
{
    const Dump d(25);
    d.number("null", c.null);
    d.number("bump_if_odd", c.bump_if_odd);
    d.number("nullable", c.nullable);
    d.number("computed_col_type", c.computed_col_type);
    d.number("int_len", c.int_len);
    d.number("ext_len", c.ext_len);
    d.number("bin_len", c.bin_len);
    d.number("tab_len", c.tab_len);
    d.number("data_type", c.data_type);
    d.number("native_data_type", c.native_data_type);
    d.number("sub_data_type", c.sub_data_type);
    d.number("charset_id", c.charset_id);
    d.number("fetch_offset", c.fetch_offset);
    d.number("fetch_offset_ext", c.fetch_offset_ext);
    d.number("data_offset", c.data_offset);
    d.number("ascii_len", c.ascii_len);
    d.number("ascii_offset", c.ascii_offset);
    d.number("most_sig_dt", c.most_sig_dt);
    d.number("least_sig_dt", c.least_sig_dt);
    d.number("high_precision", c.high_precision);
    d.number("low_precision", c.low_precision);
    d.number("c_type", c.c_type);
    d.number("col_signed", c.col_signed);
    d.number("bind_type", c.bind_type);
    d.number("scale", c.scale);
    d.number("elementary", c.elementary);
    d.number("part_of_key", c.part_of_key);
    d.number("part_of_supplog", c.part_of_supplog);
    d.number("level", c.level);
    d.number("redefine", c.redefine);
    d.number("precision", c.precision);
    d.number("occurs", c.occurs);
    d.number("sql_bind_type", c.sql_bind_type);
    d.text("name", c.name);
    d.number("binary_input", c.binary_input);
    d.number("tlf_input", c.tlf_input);
    d.number("mapped_char_len", c.mapped_char_len);
    d.number("use_precision", c.use_precision);
    d.number("redefine_idx", c.redefine_idx);
    d.number("alt_col_id", c.alt_col_id);
    d.number("is_lob", c.is_lob);
    d.number("partial_is_possible", c.partial_is_possible);
    d.number("is_numeric", c.is_numeric);
    d.number("is_xml", c.is_xml);
    d.number("is_unusedColumn", c.is_unusedColumn);
    d.number("is_urowid", c.is_urowid);
    d.number("lob_object_id", c.lob_object_id);
    d.number("lob_data_object_id", c.lob_data_object_id);
    d.text("data_type_str", c.data_type_str);
    // io is an embedded record and is always dumped. io2 is a pointer, so its header line is
    // written only when it is set.
    TDEBUG_writeLine("*~~ col_io_def: io ~~*");
    dumpColumnIo(c.io);
    if (c.io2 != nullptr) {
        TDEBUG_writeLine("*~~ col_io_def: io2 ~~*");
        dumpColumnIo(*c.io2);
    } else {
        // This hand-written line stands in for a pointer field when io2 is null.
        TDEBUG_writeLine("col_io_def: io2          = (pointer) 0");
    }
    d.number("col_idx", c.col_idx);
    d.number("defaultval_len", c.defaultval_len);
    // defaultval's bytes are written only when both the length is non-zero and the pointer is set;
    // otherwise only its address (possibly 0) is shown.
    if (c.defaultval_len != 0 && c.defaultval != nullptr)
        d.bytes("defaultval", c.defaultval, c.defaultval_len);
    else
        d.pointer("defaultval", c.defaultval);
    d.pointer("udt", c.udt);
}

// Takes the caller's Dump, so hash fields keep the file dump's width of 29.
void dumpHash(const Dump& d, const char* valName, const char* bytesName, const file_def_hash& hash)
{
    d.number(valName, hash.val);
    d.number(bytesName, hash.num_bytes);
}

void dumpFileFields(const file_def& t, bool withColumns)
{
    // Width 29 leaves room for the longest label, "extcomp.batch_hash.num_bytes" (28 characters),
    // so all "=" signs in the file dump line up.
    const Dump d(29);
    // The record's own address, so that this dump can be matched with other trace lines that print
    // the same address.
    d.pointer("file_def", &t);
    d.text("tandem_file", t.tandem_file);
    d.text("odbc_table", t.odbc_table);
    // Written for sizeof fname bytes, not up to a terminator.
    d.bytes("fname", t.fname, sizeof t.fname);
    d.text("definition_name", t.definition_name);
    d.number("object_type", t.object_type);
    d.number("object_id", t.object_id);
    d.number("data_object_id", t.data_object_id);
    d.number("num_alt_object_ids", t.num_alt_object_ids);
    d.pointer("alt_object_ids", t.alt_object_ids);
    d.number("user_id", t.user_id);
    d.text("primary_key_name", t.primary_key_name);
    // Each ftype bit is shown as its own true/false line.
    d.flag("ftype.audited", (t.ftype & FILE_DEF_AUDITED) != 0);
    d.flag("ftype.sql_type", (t.ftype & FILE_DEF_SQL_TYPE) != 0);
    d.flag("ftype.refresh", (t.ftype & FILE_DEF_REFRESH) != 0);
    d.flag("ftype.indexcompress", (t.ftype & FILE_DEF_INDEX_COMPRESS) != 0);
    d.number("num_cols", t.num_cols);
    d.number("total_cols", t.total_cols);
    d.pointer("cols", t.cols);
    if (withColumns && t.cols != nullptr) {
        // Computed once for the whole loop. TDEBUG_dumpColumnDef also checks dumpsWrite and writes
        // its own banners inside this dump.
        const bool structures = g_tdebugState.initialised && g_tdebugState.structuresOn;
        // The loop runs over num_cols, not total_cols. The index line is written even when the
        // column dump itself is skipped.
        for (int i = 0; i < t.num_cols; ++i) {
            TDEBUG_writeNumber("column index             =", i);
            if (structures)
                TDEBUG_dumpColumnDef(&t.cols[i]);
        }
    }
    d.number("group_level_access", t.group_level_access);
    d.number("num_key_cols", t.num_key_cols);
    d.number("fetch_rec_len", t.fetch_rec_len);
    d.number("fetch_rec_len_ext", t.fetch_rec_len_ext);
    d.pointer("keys", t.keys);
    d.number("using_pseudo_key", t.using_pseudo_key);
    d.number("syskey", t.syskey);
    d.number("fetch_problem", t.fetch_problem);
    d.number("where_clause", t.where_clause);
    d.pointer("names_buf", t.names_buf);
    // The address line is written first in any case, then the contents only when both the length
    // is non-zero and the buffer is set.
    if (t.names_len != 0 && t.names_buf != nullptr)
        d.bytes("names_buf", t.names_buf, t.names_len);
    d.number("names_len", t.names_len);
    d.number("source", t.source);
    d.number("target", t.target);
    d.number("from_param", t.from_param);
    d.number("perm_problem", t.perm_problem);
    d.pointer("extr_ptr", t.extr_ptr);
    d.number("ascii_rec_len", t.ascii_rec_len);
    d.number("num_bad_recs", t.num_bad_recs);
    d.number("num_warn_recs", t.num_warn_recs);
    d.number("num_compressed_recs", t.num_compressed_recs);
    d.number("num_inserts", t.num_inserts);
    d.number("num_updates", t.num_updates);
    d.number("num_deletes", t.num_deletes);
    d.number("err_hdl_flag", t.err_hdl_flag);
    d.number("is_query", t.is_query);
    d.text("query", t.query);
    d.number("has_long", t.has_long);
    d.number("has_unused_cols", t.has_unused_cols);
    d.number("has_lobs", t.has_lobs);
    d.number("has_partial_types", t.has_partial_types);
    d.number("fetch_all_vals", t.fetch_all_vals);
    d.number("has_xml", t.has_xml);
    d.number("has_udts", t.has_udts);
    d.number("retrieved_pk", t.retrieved_pk);
    d.pointer("pk_fetch_stmt", t.pk_fetch_stmt);
    d.number("fetch_before_filter", t.fetch_before_filter);
    d.number("trig.colid_type", t.trig.colid_type);
    d.number("trig.do_inserts", t.trig.do_inserts);
    d.number("trig.do_updates", t.trig.do_updates);
    d.number("trig.do_deletes", t.trig.do_deletes);
    d.number("trig.include_cols", t.trig.include_cols);
    d.number("sarvexinfo.use_supp", t.sarvexinfo.use_supp);
    d.number("sarvexinfo.clucols", t.sarvexinfo.clucols);
    d.number("sarvexinfo.alt_long_colid", t.sarvexinfo.alt_long_colid);
    d.number("sarvexinfo.long_colid", t.sarvexinfo.long_colid);
    d.number("sarvexinfo.max_long_len", t.sarvexinfo.max_long_len);
    d.pointer("sarvexinfo.cur_rowid", t.sarvexinfo.cur_rowid);
    // Like fname, it is written for the full size of the field.
    d.bytes("sarvexinfo.cur_scn", t.sarvexinfo.cur_scn, sizeof t.sarvexinfo.cur_scn);
    d.number("extcomp.compare_on", t.extcomp.compare_on);
    d.text("extcomp.sql_predicate", t.extcomp.sql_predicate);
    dumpHash(d, "extcomp.table_hash.val", "extcomp.table_hash.num_bytes", t.extcomp.table_hash);
    dumpHash(d, "extcomp.row_hash.val", "extcomp.row_hash.num_bytes", t.extcomp.row_hash);
    dumpHash(d, "extcomp.batch_hash.val", "extcomp.batch_hash.num_bytes", t.extcomp.batch_hash);
    d.number("extcomp.row_delimiter", t.extcomp.row_delimiter);
    d.pointer("extcomp.src_compare_table", t.extcomp.src_compare_table);
    d.number("num_fks", t.num_fks);
    d.pointer("fks", t.fks);
    d.number("uks_are_pk_subset", t.uks_are_pk_subset);
    d.number("num_uks", t.num_uks);
    d.pointer("uks", t.uks);
    d.pointer("ct_fhndl", t.ct_fhndl);
    d.pointer("source_mapped", t.source_mapped);
    d.number("has_lob_chunk_data", t.has_lob_chunk_data);
    d.number("identity_ordinal", t.identity_ordinal);
    d.number("identity_seed", t.identity_seed);
    d.number("identity_increment", t.identity_increment);
    d.number("identity_current", t.identity_current);
    d.number("identity_reseed", t.identity_reseed);
    d.number("get_befores", t.get_befores);
    d.number("longvar_capture", t.longvar_capture);
    d.number("isDropped", t.isDropped);
    d.number("file_idx", t.file_idx);
    d.number("isUsingSourcedef", t.isUsingSourcedef);
    d.number("encodingIsEBCDIC", t.encodingIsEBCDIC);
    d.number("seqInfo.cache", t.seqInfo.cache);
    d.number("seqInfo.incrementBy", t.seqInfo.incrementBy);
}

} // namespace

// This is both a public entry and the per-column dump called from the file dump. A null column
// yields a placeholder line between the banners.
void TDEBUG_dumpColumnDef(const col_def* col)
{
    if (!dumpsWrite())
        return;
    TDEBUG_writeLine("*~~~~ column definition ~~~~~~~~*");
    if (col == nullptr)
        TDEBUG_writeLine("col_def = (pointer) 0");
    else
        dumpColumnFields(*col);
    TDEBUG_writeLine("*~~~~ column definition end ~~~~*");
}

// A null header yields a placeholder line between the banners. Otherwise the fields are written at
// width 25.
void TDEBUG_dumpStdRecHdr(const std_rec_hdr* hdr)
{
    if (!dumpsWrite())
        return;
    TDEBUG_writeLine("*~~~~~~~~ standard record header ~~~~~~~~~~~~*");
    if (hdr == nullptr) {
        TDEBUG_writeLine("std_rec_hdr = (pointer) 0");
    } else {
        const Dump d(25);
        // Written as one byte of data rather than as a number, so indicator characters keep their
        // byte form. before_after_ind and format_type follow the same rule.
        d.bytes("hdr_ind", &hdr->hdr_ind, 1);
        d.number("partition", hdr->partition);
        d.number("undoflag", hdr->undoflag);
        d.bytes("before_after_ind", &hdr->before_after_ind, 1);
        d.number("rec_len", hdr->rec_len);
        d.number("io_type", hdr->io_type);
        d.number("orig_io_type", hdr->orig_io_type);
        d.number("orig_node", hdr->orig_node);
        d.number("audit_ts", hdr->audit_ts);
        d.number("audit_pos", hdr->audit_pos);
        d.number("audit_rba", hdr->audit_rba);
        d.number("trans_ind", hdr->trans_ind);
        d.bytes("format_type", &hdr->format_type, 1);
        d.number("syskey_len", hdr->syskey_len);
        d.number("incomplete_ind", hdr->incomplete_ind);
        d.number("continued", hdr->continued);
        d.number("rec_count", hdr->rec_count);
        d.number("rec_hdr_info", hdr->rec_hdr_info);
        d.number("rec_data_info", hdr->rec_data_info);
        d.number("rec_qvs_info", hdr->rec_qvs_info);
        d.number("rec_user_info", hdr->rec_user_info);
        d.number("rec_info_usable", hdr->rec_info_usable);
        d.text("table", hdr->table);
    }
    TDEBUG_writeLine("*~~~~~~~~ standard record header end ~~~~~~~~*");
}

// Any non-zero withColumns selects the "with columns" banner and lets the column list be written.
void TDEBUG_dumpFileDef(const file_def* table, int withColumns)
{
    if (!dumpsWrite())
        return;
    TDEBUG_writeLine(withColumns ? "*~~~~~~~~ file definition with columns ~~~~~~~~~~~*"
                                 : "*~~~~~~~~ file definition without columns ~~~~~~~~*");
    if (table == nullptr)
        TDEBUG_writeLine("file_def = (pointer) 0");
    else
        dumpFileFields(*table, withColumns != 0);
    TDEBUG_writeLine("*~~~~~~~~ file definition end ~~~~~~~~~~~~~~~~~~~~*");
}
