// Data types of the service, in declaration order (a type is declared before
// any type that holds it by value). Arrays are an item pointer and a count; each
// item is a "qv:item" child. Members marked 1 are required when reading strictly.

struct qv__ArrayOfName {
    // __ptr points at __size strings, each sent as one qv:item. An empty list has __size 0. Every
    // ArrayOf type below uses this same pointer-and-count pair.
    xsd__string* __ptr;
    int __size;
};

// Both members are XML attributes (the @ mark) and both are optional, so a parameter may arrive
// with either one missing. param_type holds a qualified name, not free text.
struct qv__ErrorParam {
    @xsd__QName param_type 0;
    xsd__string param_value 0;
};

struct qv__ArrayOfErrorParam {
    struct qv__ErrorParam* __ptr;
    int __size;
};

// err_code is limited to the qv__ErrorCode values. err_params is held by value, so an error with
// no parameters carries an array of size 0, not a null pointer.
struct qv__Error {
    enum qv__ErrorCode err_code;
    struct qv__ArrayOfErrorParam err_params;
};

struct qv__ArrayOfError {
    struct qv__Error* __ptr;
    int __size;
};

// A fault carries a list of errors, so one failed call can report several codes, each with its own
// parameters.
struct qv__Fault {
    struct qv__ArrayOfError errors;
};

// name must be one of qv__NameTypes. value is required even when is_default is set. is_default is
// an optional attribute held by pointer and is null when it was not sent.
struct qv__NameValuePair {
    enum qv__NameTypes name;
    @xsd__boolean* is_default 0;
    xsd__string value 1;
};

struct qv__ArrayOfNameValuePair {
    struct qv__NameValuePair* __ptr;
    int __size;
};

// name is required; the attribute list is held by value and may be empty.
struct qv__MetaObject {
    xsd__string name 1;
    struct qv__ArrayOfNameValuePair attributes;
};

struct qv__ArrayOfMetaObject {
    struct qv__MetaObject* __ptr;
    int __size;
};

// The three format members share one enum, so each can name any format. Every member after
// format_name is an optional attribute and is null when not sent. Each has_ flag travels apart
// from the value beside it (scale, precision, timezone), so either one can appear without the
// other.
struct qv__ConnectionComparisonFormat {
    enum qv__ComparisonFormatType format_type;
    enum qv__ComparisonFormatType default_format_type;
    enum qv__ComparisonFormatType key_format_type;
    xsd__string format_name 1;
    @xsd__boolean* is_default 0;
    @xsd__boolean* is_selected 0;
    @xsd__boolean* has_scale 0;
    @xsd__int* scale 0;
    @xsd__boolean* has_precision 0;
    @xsd__int* precision 0;
    @xsd__boolean* has_timezone 0;
    @xsd__string timezone 0;
    @xsd__int* order 0;
};

struct qv__ArrayOfConnectionComparisonFormat {
    struct qv__ConnectionComparisonFormat* __ptr;
    int __size;
};

// Links a datatype's name and number to the comparison formats it allows. The formats list is held
// by value and may be empty.
struct qv__ConnectionDatatypeInfo {
    xsd__string datatype 1;
    xsd__int datatype_number;
    struct qv__ArrayOfConnectionComparisonFormat formats;
};

struct qv__ArrayOfConnectionDatatypeInfo {
    struct qv__ConnectionDatatypeInfo* __ptr;
    int __size;
};

// name and mgr_name are required, port is always sent as a plain integer, and type and description
// may be left out.
struct qv__ConnectionLite {
    xsd__string name 1;
    xsd__string mgr_name 1;
    xsd__int port;
    xsd__string type 0;
    xsd__string description 0;
};

// Embeds the short form by value as conn, then adds options, optional dates and the handle.
// datatypes is an optional pointer: null means the list was not sent, which differs from a list
// sent empty.
struct qv__Connection {
    struct qv__ConnectionLite conn;
    struct qv__ArrayOfNameValuePair options;
    xsd__dateTime* creation_date 0;
    xsd__dateTime* modification_date 0;
    xsd__unsignedInt handle;
    struct qv__ArrayOfConnectionDatatypeInfo* datatypes 0;
};

struct qv__ArrayOfConnectionLite {
    struct qv__ConnectionLite* __ptr;
    int __size;
};

struct qv__ArrayOfConnection {
    struct qv__Connection* __ptr;
    int __size;
};

struct qv__ProfileLite {
    xsd__string name 1;
    xsd__string description 0;
};

struct qv__ArrayOfProfileLite {
    struct qv__ProfileLite* __ptr;
    int __size;
};

// Follows the same pattern as Connection: the short form sits by value first, then come optional
// dates, the handle and an attribute list.
struct qv__Profile {
    struct qv__ProfileLite profile;
    xsd__dateTime* creation_date 0;
    xsd__dateTime* modification_date 0;
    xsd__unsignedInt handle;
    struct qv__ArrayOfNameValuePair attributes;
};

// The first four members are optional XML attributes. name and datatype are required elements, and
// datatype_number and length are always present.
struct qv__Column {
    @ enum qv__ComparisonFormatType* format 0;
    @xsd__int* precision 0;
    @xsd__int* scale 0;
    @xsd__string timezone 0;
    xsd__string name 1;
    xsd__string datatype 1;
    xsd__int datatype_number;
    xsd__int length;
};

struct qv__ArrayOfColumn {
    struct qv__Column* __ptr;
    int __size;
};

// Both columns are held by value, so each pair carries both column descriptions in full, plus the
// mapping method.
struct qv__ColumnPair {
    struct qv__Column src;
    struct qv__Column targ;
    enum qv__MappingMethod mapping_method;
};

struct qv__ArrayOfColumnPair {
    struct qv__ColumnPair* __ptr;
    int __size;
};

struct qv__TableInfo {
    xsd__string table_name 1;
    struct qv__ArrayOfNameValuePair attributes;
};

// A list of enum values, not structs; each item is one qv__CPGetFlags value.
struct qv__ArrayOfCPGetFlags {
    enum qv__CPGetFlags* __ptr;
    int __size;
};

// Both tables are described by value. profile is an optional pointer and is null when not sent.
// The boolean flags are always present, unlike the two optional dates.
struct qv__ComparePairLite {
    xsd__string name 1;
    struct qv__TableInfo src_table;
    struct qv__TableInfo targ_table;
    xsd__boolean enabled;
    enum qv__CPStatus status;
    xsd__unsignedInt id;
    xsd__dateTime* creation_date 0;
    xsd__dateTime* validation_date 0;
    struct qv__ProfileLite* profile 0;
    xsd__boolean pkey_system_mapped;
    xsd__boolean cols_system_mapped;
    xsd__boolean has_src_partition;
    xsd__boolean has_targ_partition;
    xsd__boolean has_src_enscribe_info;
    xsd__boolean has_targ_enscribe_info;
    xsd__boolean delta_processing_enabled;
};

struct qv__ArrayOfComparePairLite {
    struct qv__ComparePairLite* __ptr;
    int __size;
};

// The two connections are named by string, not held as ConnectionLite structs. num_compare_pairs
// is a plain count.
struct qv__GroupLite {
    xsd__string name 1;
    xsd__string src_conn_name 1;
    xsd__string targ_conn_name 1;
    xsd__string description 0;
    xsd__int num_compare_pairs;
};

struct qv__ArrayOfGroupLite {
    struct qv__GroupLite* __ptr;
    int __size;
};

// start_key and end_key are both required, so each partition states both ends of its key range.
// is_default is an optional attribute.
struct qv__EnscribePartition {
    @xsd__boolean* is_default 0;
    xsd__string name 1;
    xsd__string start_key 1;
    xsd__string end_key 1;
    xsd__boolean is_ascii;
};

struct qv__ArrayOfEnscribePartition {
    struct qv__EnscribePartition* __ptr;
    int __size;
};

// Both the clause name and its text are required; only is_default may be missing.
struct qv__SQLWhereClause {
    @xsd__boolean* is_default 0;
    xsd__string name 1;
    xsd__string where_clause 1;
};

struct qv__ArrayOfSQLWhereClause {
    struct qv__SQLWhereClause* __ptr;
    int __size;
};

// Both lists are optional pointers, so a partition may be given by where clauses, by Enscribe
// partitions, by both or by neither.
struct qv__PartitionInfo {
    struct qv__ArrayOfSQLWhereClause* where_clauses 0;
    struct qv__ArrayOfEnscribePartition* enscribe_partitions 0;
};

struct qv__TableAuxInfo {
    struct qv__ArrayOfNameValuePair info;
};

// Embeds the short form and adds detail sections. Each *_valid flag sits right before the member
// whose name it matches. The arrays and aux infos are held by value, so they are present even when
// their flag is false. The two partitions are optional pointers.
struct qv__ComparePair {
    struct qv__ComparePairLite compare_pair;
    // Optional pointer to a group's short form; null when not sent.
    struct qv__GroupLite* group 0;
    xsd__boolean pkey_info_valid;
    xsd__string src_pkey_name 0;
    xsd__string targ_pkey_name 0;
    struct qv__ArrayOfColumnPair pkey;
    xsd__boolean cols_info_valid;
    struct qv__ArrayOfColumnPair columns;
    xsd__boolean system_user_omitted_valid;
    struct qv__ArrayOfColumn system_user_omitted;
    xsd__boolean src_aux_info_valid;
    struct qv__TableAuxInfo src_aux_info;
    xsd__boolean targ_aux_info_valid;
    struct qv__TableAuxInfo targ_aux_info;
    xsd__boolean src_partition_valid;
    struct qv__PartitionInfo* src_partition 0;
    xsd__boolean targ_partition_valid;
    struct qv__PartitionInfo* targ_partition 0;
    xsd__unsignedInt handle;
};

// Holds the short form by value, plus the short forms of its compare pairs. That list may be
// empty.
struct qv__Group {
    struct qv__GroupLite group;
    xsd__dateTime* creation_date 0;
    xsd__dateTime* modification_date 0;
    xsd__unsignedInt handle;
    struct qv__ArrayOfComparePairLite compare_pairs;
};

struct qv__ArrayOfGroup {
    struct qv__Group* __ptr;
    int __size;
};

// Holds key and column pairs, a key name for each side, and three omitted-column lists (source,
// target, user). All lists are held by value; the two key names may be absent.
struct qv__ComparePairSystemMapping {
    struct qv__ArrayOfColumnPair keys;
    struct qv__ArrayOfColumnPair columns;
    xsd__string src_pkey_name 0;
    xsd__string targ_pkey_name 0;
    struct qv__ArrayOfColumn src_omitted;
    struct qv__ArrayOfColumn targ_omitted;
    struct qv__ArrayOfColumn user_omitted;
};

// error is an optional pointer, null when no error was sent for this column.
struct qv__ValidationStatusColumn {
    struct qv__Column column;
    enum qv__ValidationStatusStatus status;
    struct qv__Error* error 0;
};

struct qv__ArrayOfValidationStatusColumn {
    struct qv__ValidationStatusColumn* __ptr;
    int __size;
};

// A top-level status and optional error come first. Then the results split by side: key columns,
// an optional index error and plain columns, each for source and for target.
struct qv__ValidationStatus {
    enum qv__ValidationStatusStatus status;
    struct qv__Error* error 0;
    struct qv__ArrayOfValidationStatusColumn source_key_columns;
    struct qv__ArrayOfValidationStatusColumn target_key_columns;
    struct qv__Error* source_index_error 0;
    struct qv__Error* target_index_error 0;
    struct qv__ArrayOfValidationStatusColumn source_columns;
    struct qv__ArrayOfValidationStatusColumn target_columns;
};

struct qv__JobLite {
    xsd__string name 1;
    xsd__string description 0;
    xsd__int num_groups;
};

struct qv__ArrayOfJobLite {
    struct qv__JobLite* __ptr;
    int __size;
};

// The short form is held by value. profile and both connections are optional pointers to short
// forms, so a job can be sent without them. groups holds short forms only.
struct qv__Job {
    struct qv__JobLite job;
    struct qv__ProfileLite* profile 0;
    struct qv__ConnectionLite* src_conn 0;
    struct qv__ConnectionLite* targ_conn 0;
    xsd__dateTime* creation_date 0;
    xsd__dateTime* modification_date 0;
    xsd__unsignedInt handle;
    struct qv__ArrayOfGroupLite groups;
};

struct qv__ArrayOfJob {
    struct qv__Job* __ptr;
    int __size;
};

struct qv__ConfigItemPair {
    enum qv__ErrorCode name;
    xsd__string value 0;
};

struct qv__ArrayOfConfigItemPair {
    struct qv__ConfigItemPair* __ptr;
    int __size;
};

// min_intval, max_intval and int_step_size are optional attributes. enumeration_values and each
// default_ member are optional elements, so any of them may be absent.
struct qv__ConfigItem {
    enum qv__ErrorCode name;
    xsd__QName type 0;
    enum qv__NameTypes value;
    @xsd__int* min_intval 0;
    @xsd__int* max_intval 0;
    @xsd__int* int_step_size 0;
    struct qv__ArrayOfConfigItemPair* enumeration_values 0;
    xsd__boolean* default_boolean_value 0;
    xsd__int* default_integer_value 0;
    xsd__string default_string_value 0;
    xsd__string default_enumeration_value 0;
};

struct qv__ArrayOfConfigItem {
    struct qv__ConfigItem* __ptr;
    int __size;
};

struct qv__ConfigSubGroup {
    enum qv__ErrorCode name;
    struct qv__ArrayOfConfigItem configItems;
};

struct qv__ArrayOfConfigSubGroup {
    struct qv__ConfigSubGroup* __ptr;
    int __size;
};

// A group holds subgroups and a subgroup holds items; each level is named by a qv__ErrorCode
// value.
struct qv__ConfigGroup {
    enum qv__ErrorCode name;
    struct qv__ArrayOfConfigSubGroup subGroups;
};

struct qv__ArrayOfConfigGroup {
    struct qv__ConfigGroup* __ptr;
    int __size;
};

// Held by value in RunningStats and FinishedStats, and as an optional pointer in
// FinishedStatsSelector.
struct qv__RunId {
    xsd__int run_id;
    xsd__int group_num;
    xsd__int compare_pair_num;
};

// group_id and compare_pair_id select the pair. For each side, a partition name, a where clause
// and an Enscribe partition are all optional.
struct qv__PartitionOverride {
    xsd__int group_id;
    xsd__int compare_pair_id;
    xsd__string src_partition_name 0;
    xsd__string src_where_clause 0;
    struct qv__EnscribePartition* src_enscribe_partition 0;
    xsd__string targ_partition_name 0;
    xsd__string targ_where_clause 0;
    struct qv__EnscribePartition* targ_enscribe_partition 0;
};

struct qv__ArrayOfPartitionOverride {
    struct qv__PartitionOverride* __ptr;
    int __size;
};

// Every member is always sent. oos_format is a whole NameValuePair held by value, and trace_server
// is unsigned, unlike the other integers.
struct qv__RunOption {
    xsd__boolean review_oos;
    xsd__boolean oosxml_only;
    xsd__int num_concurrent_threads;
    xsd__int coos_delay;
    xsd__boolean skip_coos;
    xsd__boolean no_oos_file;
    struct qv__NameValuePair oos_format;
    xsd__int oosxml_limit;
    xsd__int profile_id;
    xsd__boolean trace_rowhash;
    xsd__boolean trace_coos;
    xsd__unsignedInt trace_server;
};

struct qv__ArrayOfRunFlags {
    enum qv__RunFlags* __ptr;
    int __size;
};

struct qv__RunPair {
    xsd__int group_id;
    xsd__int compare_pair_id;
    xsd__int delta_run_id;
};

struct qv__ArrayOfRunPair {
    struct qv__RunPair* __ptr;
    int __size;
};

// run_id, name, id, type and both statuses are always present. Every count after the two times is
// an optional attribute held by pointer and is null when not sent. Counts come in row and
// _in_bytes forms, and most are split into deletes, inserts and updates.
struct qv__RunningStats {
    struct qv__RunId run_id;
    xsd__string name 1;
    xsd__int id;
    enum qv__RunningStatsType type;
    enum qv__RunStatus status;
    enum qv__CompareStatus compare_status;
    xsd__dateTime* start_time 0;
    xsd__dateTime* stop_time 0;
    @xsd__int* compare_pairs_total 0;
    @xsd__int* compare_pairs_pending 0;
    @xsd__int* compare_pairs_running 0;
    @xsd__int* compare_pairs_with_errors 0;
    @xsd__int* compare_pairs_with_oos 0;
    @xsd__int* compare_pairs_with_no_oos 0;
    @xsd__int* compare_pairs_cancelled 0;
    @xsd__unsignedLong* num_comparisons_executed 0;
    @xsd__unsignedLong* num_rows_oos 0;
    @ enum qv__ComparisonPhase* comparison_phase 0;
    @xsd__unsignedLong* rows_from_source 0;
    @xsd__unsignedLong* rows_from_target 0;
    @xsd__unsignedLong* rows_into_source_sort 0;
    @xsd__unsignedLong* rows_into_target_sort 0;
    @xsd__unsignedLong* bytes_from_source 0;
    @xsd__unsignedLong* bytes_from_target 0;
    @xsd__unsignedLong* bytes_into_source_sort 0;
    @xsd__unsignedLong* bytes_into_target_sort 0;
    @xsd__unsignedLong* deletes_OOS_before_COOS 0;
    @xsd__unsignedLong* inserts_OOS_before_COOS 0;
    @xsd__unsignedLong* updates_OOS_before_COOS 0;
    @xsd__unsignedLong* deletes_OOS_before_COOS_in_bytes 0;
    @xsd__unsignedLong* inserts_OOS_before_COOS_in_bytes 0;
    @xsd__unsignedLong* updates_OOS_before_COOS_in_bytes 0;
    @xsd__unsignedLong* inserts_OOS 0;
    @xsd__unsignedLong* deletes_OOS 0;
    @xsd__unsignedLong* updates_OOS 0;
    @xsd__unsignedLong* inserts_OOS_in_bytes 0;
    @xsd__unsignedLong* deletes_OOS_in_bytes 0;
    @xsd__unsignedLong* updates_OOS_in_bytes 0;
    @xsd__unsignedLong* inserts_insync_after_in_flight 0;
    @xsd__unsignedLong* deletes_insync_after_in_flight 0;
    @xsd__unsignedLong* updates_insync_after_in_flight 0;
    @xsd__unsignedLong* inserts_insync_after_in_flight_in_bytes 0;
    @xsd__unsignedLong* deletes_insync_after_in_flight_in_bytes 0;
    @xsd__unsignedLong* updates_insync_after_in_flight_in_bytes 0;
    @xsd__unsignedLong* updates_still_changing 0;
    @xsd__unsignedLong* updates_still_changing_in_bytes 0;
    @xsd__unsignedLong* insync_before_OOS 0;
    @xsd__unsignedLong* insync_before_OOS_in_bytes 0;
    // Optional error for this entry; null when none was sent.
    struct qv__Error* error 0;
};

struct qv__ArrayOfRunningStats {
    struct qv__RunningStats* __ptr;
    int __size;
};

// Beyond its own identity and times, an entry may name a parent and a grand parent, with their ids
// and start and stop times, all optional. delta_run_id is always sent.
struct qv__FinishedStats {
    struct qv__RunId run_id;
    xsd__string name 1;
    xsd__int id;
    enum qv__FinishedStatsType type;
    enum qv__FinishedStatus status;
    xsd__dateTime* start_time 0;
    xsd__dateTime* stop_time 0;
    @xsd__string report_file_name 0;
    @xsd__string oosxml_directory 0;
    @xsd__string oosxml_file_name 0;
    @xsd__string parent_name 0;
    @xsd__int* parent_id 0;
    @xsd__string grand_parent_name 0;
    @xsd__int* grand_parent_id 0;
    @xsd__int* compare_pairs_total 0;
    @xsd__int* compare_pairs_with_errors 0;
    @xsd__int* compare_pairs_with_oos 0;
    @xsd__int* compare_pairs_with_no_oos 0;
    @xsd__int* compare_pairs_cancelled 0;
    @xsd__unsignedLong* row_comparisons_total 0;
    @xsd__unsignedLong* rows_correct 0;
    @xsd__unsignedLong* rows_with_errors 0;
    @xsd__unsignedLong* rows_with_oos 0;
    @xsd__unsignedLong* num_inserts 0;
    @xsd__unsignedLong* num_deletes 0;
    @xsd__unsignedLong* num_updates 0;
    @xsd__unsignedLong* num_src_rows_skipped 0;
    @xsd__unsignedLong* num_targ_rows_skipped 0;
    xsd__dateTime* parent_start_time 0;
    xsd__dateTime* parent_stop_time 0;
    xsd__dateTime* grand_parent_start_time 0;
    xsd__dateTime* grand_parent_stop_time 0;
    xsd__dateTime* delta_start_time 0;
    xsd__int delta_run_id;
};

struct qv__ArrayOfFinishedStats {
    struct qv__FinishedStats* __ptr;
    int __size;
};

// type picks the kind of selection and count is always sent. The time range, run_id and
// compare_pair_id are optional.
struct qv__FinishedStatsSelector {
    enum qv__FinishedStatsSelectorType type;
    xsd__int count;
    xsd__dateTime* start_time 0;
    xsd__dateTime* stop_time 0;
    struct qv__RunId* run_id 0;
    @xsd__int* compare_pair_id 0;
    xsd__boolean must_use_delta_processing;
};

// For each phase (source sort, target sort, initial compare, confirm step) there are optional
// totals, per-second rates and start and stop times; the record's own times come first.
struct qv__PerformanceStats {
    xsd__dateTime* start_time 0;
    xsd__dateTime* stop_time 0;
    @xsd__unsignedLong* sorting_source_total_rows 0;
    @xsd__unsignedLong* sorting_target_total_rows 0;
    @xsd__unsignedLong* sorting_source_total_bytes 0;
    @xsd__unsignedLong* sorting_target_total_bytes 0;
    @xsd__unsignedLong* sorting_source_rows_per_sec 0;
    @xsd__unsignedLong* sorting_target_rows_per_sec 0;
    @xsd__unsignedLong* sorting_source_bytes_per_sec 0;
    @xsd__unsignedLong* sorting_target_bytes_per_sec 0;
    @xsd__unsignedLong* initial_compare_total_rows 0;
    @xsd__unsignedLong* initial_compare_total_bytes 0;
    @xsd__unsignedLong* initial_compare_rows_per_sec 0;
    @xsd__unsignedLong* initial_compare_bytes_per_sec 0;
    @xsd__unsignedLong* coos_total_rows 0;
    @xsd__unsignedLong* coos_total_bytes 0;
    @xsd__unsignedLong* coos_rows_per_sec 0;
    @xsd__unsignedLong* coos_bytes_per_sec 0;
    xsd__dateTime* sorting_source_start_time 0;
    xsd__dateTime* sorting_source_stop_time 0;
    xsd__dateTime* sorting_target_start_time 0;
    xsd__dateTime* sorting_target_stop_time 0;
    xsd__dateTime* initial_compare_start_time 0;
    xsd__dateTime* initial_compare_stop_time 0;
    xsd__dateTime* coos_start_time 0;
    xsd__dateTime* coos_stop_time 0;
};

struct qv__ArrayOfPerformanceStats {
    struct qv__PerformanceStats* __ptr;
    int __size;
};

struct qv__UserPreference {
    xsd__string name 1;
    xsd__dateTime* creation_date 0;
    xsd__dateTime* modification_date 0;
    xsd__unsignedInt handle;
    struct qv__ArrayOfNameValuePair items;
};

// A shortcut is a name plus a list of parameter strings; a Favorite below holds a list of these.
struct qv__Shortcut {
    xsd__string name 1;
    struct qv__ArrayOfName params;
};

struct qv__ArrayOfShortcut {
    struct qv__Shortcut* __ptr;
    int __size;
};

struct qv__Favorite {
    xsd__string name 1;
    xsd__dateTime* creation_date 0;
    xsd__dateTime* modification_date 0;
    xsd__unsignedInt handle;
    struct qv__ArrayOfShortcut shortcuts;
};

// lookup_type chooses the lookup. catalog, schema and table are optional strings, and
// enscribe_params is an optional list of enum-named pairs.
struct qv__MetaLookupDescription {
    enum qv__MetaLookupTypes lookup_type;
    xsd__string catalog 0;
    xsd__string schema 0;
    xsd__string table 0;
    struct qv__ArrayOfNameValuePair* enscribe_params 0;
};

// Carries the result of the pair's previous comparison. The two previous file names and
// delta_start_time may be absent; the counts and the duration are always sent.
struct qv__RunComparePair {
    xsd__string name 1;
    xsd__string source_tabname 1;
    xsd__string target_tabname 1;
    xsd__int compare_pair_id;
    xsd__int group_id;
    enum qv__ComparisonStatus previous_comparison_status;
    xsd__unsignedLong previous_duration;
    xsd__string previous_oos_filename 0;
    xsd__unsignedLong previous_num_rows_compared;
    xsd__unsignedLong previous_num_rows_OOS;
    xsd__unsignedLong previous_num_errors;
    xsd__string previous_rpt_filename 0;
    xsd__dateTime* delta_start_time 0;
    xsd__int delta_run_id;
    xsd__boolean delta_processing_enabled;
};

struct qv__ArrayOfRunComparePair {
    struct qv__RunComparePair* __ptr;
    int __size;
};

// Both connections and the pair list are optional pointers, so a group may be sent without its
// pairs.
struct qv__RunCompareGroup {
    xsd__string name 1;
    xsd__int group_id;
    xsd__int num_compare_pairs;
    struct qv__ConnectionLite* source_conn 0;
    struct qv__ConnectionLite* target_conn 0;
    struct qv__ArrayOfRunComparePair* compare_pairs 0;
};

struct qv__ArrayOfRunCompareGroup {
    struct qv__RunCompareGroup* __ptr;
    int __size;
};

// job and groups are optional pointers and job_id is always sent, so a job can be sent as an id
// alone.
struct qv__RunCompareJob {
    struct qv__JobLite* job 0;
    xsd__int job_id;
    struct qv__ArrayOfRunCompareGroup* groups 0;
};
