// The 82 operations in dispatch order, each with its response wrapper. The
// request wrapper of an operation is named after it (struct qv__RunJob) and
// holds its parameters; an operation without request fields has no parameter
// besides its response.

struct qv__SessionStartResponse { };
// The last parameter of each prototype is its output; that struct's fields become the children of
// the response element. The int returned is SOAP_OK or a fault code. A number after a parameter
// name sets its minOccurs, so 1 makes password a required element.
int qv__SessionStart(xsd__string password 1, struct qv__SessionStartResponse& result);

struct qv__SessionStopResponse { };
// An empty response struct still produces a response element, just one with no children. Success
// or failure then travels only in the returned int.
int qv__SessionStop(struct qv__SessionStopResponse& result);

struct qv__MetaSessionStartResponse { };
int qv__MetaSessionStart(struct qv__MetaSessionStartResponse& result);

struct qv__MetaSessionStopResponse { };
int qv__MetaSessionStop(struct qv__MetaSessionStopResponse& result);

struct qv__CheckMgrConnectionResponse {
    // The trailing 0 makes type optional, so a client must accept a response that omits it.
    xsd__string type 0;
};
int qv__CheckMgrConnection(xsd__string name 1, xsd__int port, struct qv__CheckMgrConnectionResponse& result);

struct qv__CheckDbConnectionResponse { };
int qv__CheckDbConnection(struct qv__Connection* conn 1, struct qv__CheckDbConnectionResponse& result);

struct qv__GetDbDatatypesResponse {
    struct qv__ArrayOfConnectionDatatypeInfo* datatypes 0;
};
int qv__GetDbDatatypes(struct qv__Connection* conn 1, struct qv__GetDbDatatypesResponse& result);

struct qv__ConnStartResponse {
    xsd__unsignedLong conn_handle;
};
// The conn_handle returned here is what ConnMetaListOpen and ConnStop take.
int qv__ConnStart(struct qv__Connection* conn 1, xsd__boolean is_source, struct qv__ConnStartResponse& result);

struct qv__ConnStopResponse { };
int qv__ConnStop(xsd__unsignedLong conn_handle, struct qv__ConnStopResponse& result);

struct qv__ConnMetaListOpenResponse {
    xsd__unsignedLong conn_meta_list_handle;
};
// Opening a metadata list needs a live conn_handle from ConnStart. description is optional and
// arrives as a null pointer when omitted.
int qv__ConnMetaListOpen(xsd__unsignedLong conn_handle, struct qv__MetaLookupDescription* description 0,
                         struct qv__ConnMetaListOpenResponse& result);

struct qv__ConnMetaListCloseResponse { };
int qv__ConnMetaListClose(xsd__unsignedLong conn_meta_list_handle, struct qv__ConnMetaListCloseResponse& result);

struct qv__ConnMetaListNextResponse {
    struct qv__ArrayOfMetaObject data;
};
// Each call passes the list handle and nrecs, the number of records asked for, and gets them back
// in data. The handle is released by passing it to ConnMetaListClose.
int qv__ConnMetaListNext(xsd__unsignedLong conn_meta_list_handle, xsd__int nrecs,
                         struct qv__ConnMetaListNextResponse& result);

struct qv__ConnMetaWorkResponse { };
int qv__ConnMetaWork(xsd__int sleep_seconds, struct qv__ConnMetaWorkResponse& result);

struct qv__ShutdownResponse { };
int qv__Shutdown(xsd__boolean no_wait, struct qv__ShutdownResponse& result);

struct qv__AdminResponse { };
int qv__Admin(xsd__string cmd 1, xsd__string arg1 0, xsd__string arg2 0, xsd__string arg3 0, xsd__string arg4 0,
              struct qv__AdminResponse& result);

struct qv__ConnectionListOpenResponse {
    xsd__unsignedLong connection_list_handle;
};
// Takes no parameter and returns the handle that ConnectionListNext and ConnectionListClose take.
// The same Open, Next, Close sequence keyed by one handle recurs for groups, profiles, jobs, user
// preferences and favorites.
int qv__ConnectionListOpen(struct qv__ConnectionListOpenResponse& result);

struct qv__ConnectionListCloseResponse { };
int qv__ConnectionListClose(xsd__unsignedLong connection_list_handle, struct qv__ConnectionListCloseResponse& result);

struct qv__ConnectionListNextResponse {
    struct qv__ArrayOfConnectionLite connections;
};
// Returns ConnectionLite items rather than full qv__Connection records; the full record of one
// connection comes from ConnectionGet by name.
int qv__ConnectionListNext(xsd__unsignedLong connection_list_handle, xsd__int nrecs,
                           struct qv__ConnectionListNextResponse& result);

struct qv__ConnectionCreateResponse { };
int qv__ConnectionCreate(struct qv__Connection* conn 1, struct qv__ConnectionCreateResponse& result);

struct qv__ConnectionDeleteResponse { };
// Create and Update take a whole qv__Connection, while Delete and Get take only a name, so the
// name is what identifies a stored connection. Groups, profiles, jobs, user preferences and
// favorites follow the same pattern.
int qv__ConnectionDelete(xsd__string name 1, struct qv__ConnectionDeleteResponse& result);

struct qv__ConnectionUpdateResponse { };
int qv__ConnectionUpdate(struct qv__Connection* conn 1, struct qv__ConnectionUpdateResponse& result);

struct qv__ConnectionGetResponse {
    struct qv__Connection* conn 0;
};
// conn in the response is optional, so a client must handle a null pointer there.
int qv__ConnectionGet(xsd__string name 1, struct qv__ConnectionGetResponse& result);

struct qv__GroupListOpenResponse {
    xsd__unsignedLong group_list_handle;
};
int qv__GroupListOpen(struct qv__GroupListOpenResponse& result);

struct qv__GroupListCloseResponse { };
int qv__GroupListClose(xsd__unsignedLong group_list_handle, struct qv__GroupListCloseResponse& result);

struct qv__GroupListNextResponse {
    struct qv__ArrayOfGroupLite groups;
};
int qv__GroupListNext(xsd__unsignedLong group_list_handle, xsd__int nrecs, struct qv__GroupListNextResponse& result);

struct qv__GroupCreateResponse { };
int qv__GroupCreate(struct qv__Group* group 1, struct qv__GroupCreateResponse& result);

struct qv__GroupDeleteResponse { };
int qv__GroupDelete(xsd__string name 1, struct qv__GroupDeleteResponse& result);

struct qv__GroupUpdateResponse { };
int qv__GroupUpdate(struct qv__Group* group 1, struct qv__GroupUpdateResponse& result);

struct qv__GroupGetResponse {
    struct qv__Group* group 0;
};
int qv__GroupGet(xsd__string name 1, struct qv__GroupGetResponse& result);

struct qv__ProfileListOpenResponse {
    xsd__unsignedLong profile_list_handle;
};
int qv__ProfileListOpen(struct qv__ProfileListOpenResponse& result);

struct qv__ProfileListCloseResponse { };
int qv__ProfileListClose(xsd__unsignedLong profile_list_handle, struct qv__ProfileListCloseResponse& result);

struct qv__ProfileListNextResponse {
    struct qv__ArrayOfProfileLite profiles;
};
int qv__ProfileListNext(xsd__unsignedLong profile_list_handle, xsd__int nrecs,
                        struct qv__ProfileListNextResponse& result);

struct qv__ProfileCreateResponse { };
int qv__ProfileCreate(struct qv__Profile* profile 1, struct qv__ProfileCreateResponse& result);

struct qv__ProfileDeleteResponse { };
int qv__ProfileDelete(xsd__string name 1, struct qv__ProfileDeleteResponse& result);

struct qv__ProfileUpdateResponse { };
int qv__ProfileUpdate(struct qv__Profile* profile 1, struct qv__ProfileUpdateResponse& result);

struct qv__ProfileGetResponse {
    struct qv__Profile* profile 0;
};
int qv__ProfileGet(xsd__string name 1, struct qv__ProfileGetResponse& result);

struct qv__JobListOpenResponse {
    xsd__unsignedLong job_list_handle;
};
int qv__JobListOpen(struct qv__JobListOpenResponse& result);

struct qv__JobListCloseResponse { };
int qv__JobListClose(xsd__unsignedLong job_list_handle, struct qv__JobListCloseResponse& result);

struct qv__JobListNextResponse {
    struct qv__ArrayOfJobLite jobs;
};
int qv__JobListNext(xsd__unsignedLong job_list_handle, xsd__int nrecs, struct qv__JobListNextResponse& result);

struct qv__JobCreateResponse { };
int qv__JobCreate(struct qv__Job* job 1, struct qv__JobCreateResponse& result);

struct qv__JobDeleteResponse { };
int qv__JobDelete(xsd__string name 1, struct qv__JobDeleteResponse& result);

struct qv__JobUpdateResponse { };
int qv__JobUpdate(struct qv__Job* job 1, struct qv__JobUpdateResponse& result);

struct qv__JobGetResponse {
    struct qv__Job* job 0;
};
int qv__JobGet(xsd__string name 1, struct qv__JobGetResponse& result);

struct qv__ComparePairCreateResponse { };
// Compare pairs have no list operations of their own. Every compare-pair operation names the
// owning group with a GroupLite, and all but Create and the two non-ById calls also name the pair
// by compare_pair_id.
int qv__ComparePairCreate(struct qv__GroupLite* group 1, struct qv__ComparePair* compare_pair 0,
                          struct qv__ComparePairCreateResponse& result);

struct qv__ComparePairDeleteByIdResponse { };
int qv__ComparePairDeleteById(struct qv__GroupLite* group 1, xsd__unsignedInt compare_pair_id,
                              struct qv__ComparePairDeleteByIdResponse& result);

struct qv__ComparePairUpdateByIdResponse { };
int qv__ComparePairUpdateById(struct qv__GroupLite* group 1, xsd__unsignedInt compare_pair_id,
                              struct qv__ComparePair* compare_pair 1, struct qv__ComparePairUpdateByIdResponse& result);

struct qv__ComparePairGetByIdResponse {
    struct qv__ComparePair* compare_pair 0;
};
// inFlags is an optional array of qv__CPGetFlags values and is a null pointer when omitted.
int qv__ComparePairGetById(struct qv__GroupLite* group 1, xsd__unsignedInt compare_pair_id,
                           struct qv__ArrayOfCPGetFlags* inFlags 0, struct qv__ComparePairGetByIdResponse& result);

struct qv__ComparePairGetSystemMappingByIdResponse {
    xsd__boolean has_valid_keys_mapping;
    xsd__boolean has_valid_cols_mapping;
    struct qv__ComparePairSystemMapping* mapping 0;
};
int qv__ComparePairGetSystemMappingById(struct qv__GroupLite* group 1, xsd__unsignedInt compare_pair_id,
                                        xsd__unsignedLong src_conn_handle, xsd__unsignedLong targ_conn_handle,
                                        struct qv__ComparePairGetSystemMappingByIdResponse& result);

// Same fields as the ById response above but a separate type, because soapcpp2 names each response
// element after its struct and every operation needs its own.
struct qv__ComparePairGetSystemMappingResponse {
    xsd__boolean has_valid_keys_mapping;
    xsd__boolean has_valid_cols_mapping;
    struct qv__ComparePairSystemMapping* mapping 0;
};
// Takes a whole qv__ComparePair instead of a compare_pair_id, plus source and target connection
// handles last.
int qv__ComparePairGetSystemMapping(struct qv__GroupLite* group 1, struct qv__ComparePair* compare_pair 1,
                                    xsd__unsignedLong src_conn_handle, xsd__unsignedLong targ_conn_handle,
                                    struct qv__ComparePairGetSystemMappingResponse& result);

struct qv__ComparePairValidateResponse {
    struct qv__ValidationStatus status;
};
// Validate puts the two connection handles first, while the system-mapping operations put them
// last. Request children follow parameter order, so each call must match its own prototype.
int qv__ComparePairValidate(xsd__unsignedLong source_conn_handle, xsd__unsignedLong target_conn_handle,
                            struct qv__GroupLite* group 1, struct qv__ComparePair* compare_pair 1,
                            struct qv__ComparePairValidateResponse& result);

struct qv__ComparePairValidateByIdResponse {
    struct qv__ValidationStatus status;
};
int qv__ComparePairValidateById(xsd__unsignedLong source_conn_handle, xsd__unsignedLong target_conn_handle,
                                struct qv__GroupLite* group 1, xsd__unsignedInt compare_pair_id,
                                struct qv__ComparePairValidateByIdResponse& result);

struct qv__DescribeResponse {
    enum qv__ErrorCode name;
    struct qv__ArrayOfConfigGroup groups;
};
// type selects which of the five qv__DescriptionType configurations the groups array in the reply
// describes.
int qv__Describe(enum qv__DescriptionType type, struct qv__DescribeResponse& result);

struct qv__RunJobPrepareResponse {
    xsd__unsignedLong run_job_handle;
};
// Starts the run sequence: the run_job_handle returned here is taken by RunJobDescribe, the three
// RunJobList operations, RunJobModify, and RunJob, which turns it into a RunId.
int qv__RunJobPrepare(xsd__string name 1, struct qv__RunJobPrepareResponse& result);

struct qv__RunJobDescribeResponse {
    struct qv__RunCompareJob job;
};
int qv__RunJobDescribe(xsd__unsignedLong run_job_handle, struct qv__RunJobDescribeResponse& result);

struct qv__RunJobListOpenResponse { };
// Unlike the other list operations, RunJobListOpen returns no new handle. RunJobListNext and
// RunJobListClose are keyed by the same run_job_handle that opened the list.
int qv__RunJobListOpen(xsd__unsignedLong run_job_handle, struct qv__RunJobListOpenResponse& result);

struct qv__RunJobListCloseResponse { };
int qv__RunJobListClose(xsd__unsignedLong run_job_handle, struct qv__RunJobListCloseResponse& result);

struct qv__RunJobListNextResponse {
    struct qv__ArrayOfRunComparePair compare_pairs;
};
int qv__RunJobListNext(xsd__unsignedLong run_job_handle, xsd__int nrecs, struct qv__RunJobListNextResponse& result);

struct qv__RunJobModifyResponse {
    struct qv__ArrayOfName command_line;
};
// Every array argument is optional and arrives as a null pointer when omitted.
// delta_processing_enabled carries no occurrence number and is a plain value. The reply is a
// command_line given as an array of names.
int qv__RunJobModify(xsd__unsignedLong run_job_handle, struct qv__ArrayOfNameValuePair* run_options 0,
                     struct qv__ArrayOfPartitionOverride* partition_overrides 0,
                     struct qv__ArrayOfRunFlags* compare_pair_flags 0, struct qv__ArrayOfRunPair* compare_pairs 0,
                     xsd__boolean delta_processing_enabled, struct qv__RunJobModifyResponse& result);

struct qv__RunJobResponse {
    struct qv__RunId run_id;
};
// After this call a run is named by the returned qv__RunId, not by the prepare handle. Cancelling,
// the running check, run statistics, finished statistics by id and OOS XML generation all take a
// RunId.
int qv__RunJob(xsd__unsignedLong run_job_handle, struct qv__RunJobResponse& result);

struct qv__RunJobCancelResponse {
    xsd__boolean status;
};
// RunJobCancel and RunJobRunning each answer with a single boolean status.
int qv__RunJobCancel(struct qv__RunId* run_id 1, struct qv__RunJobCancelResponse& result);

struct qv__RunJobRunningResponse {
    xsd__boolean status;
};
int qv__RunJobRunning(struct qv__RunId* run_id 1, struct qv__RunJobRunningResponse& result);

struct qv__RunStatsOpenResponse {
    xsd__unsignedLong run_stats_handle;
};
// type is one of the qv__RunningStatsType values 1, 2, 4 or 8, and run_id may be omitted. The
// returned handle feeds RunStatsNext and RunStatsClose.
int qv__RunStatsOpen(enum qv__RunningStatsType type, xsd__int depth, struct qv__RunId* run_id 0,
                     struct qv__RunStatsOpenResponse& result);

struct qv__RunStatsCloseResponse { };
int qv__RunStatsClose(xsd__unsignedLong run_stats_handle, struct qv__RunStatsCloseResponse& result);

struct qv__RunStatsNextResponse {
    struct qv__ArrayOfRunningStats stats;
};
// Unlike every other Next operation it takes no nrecs, so the caller does not choose how many
// stats each call returns.
int qv__RunStatsNext(xsd__unsignedLong run_stats_handle, struct qv__RunStatsNextResponse& result);

struct qv__FinishedStatsGetResponse {
    struct qv__ArrayOfFinishedStats stats;
};
// view is the only required filter; it picks jobs, groups or compare pairs (0, 1, 2). selector and
// names may both be null.
int qv__FinishedStatsGet(struct qv__FinishedStatsSelector* selector 0, enum qv__FinishedStatsView view,
                         struct qv__ArrayOfName* names 0, struct qv__FinishedStatsGetResponse& result);

struct qv__FinishedStatsGetByIdResponse {
    struct qv__ArrayOfFinishedStats stats;
};
// depth is always sent, even when run_id is omitted.
int qv__FinishedStatsGetById(struct qv__RunId* run_id 0, xsd__int depth,
                             struct qv__FinishedStatsGetByIdResponse& result);

struct qv__FinishedStatsGenerateOOSXMLResponse {
    xsd__string oosxml_directory 0;
    xsd__string oosxml_filename 0;
};
// Both output strings are optional, so a reply may carry a directory, a filename, both or neither.
int qv__FinishedStatsGenerateOOSXML(struct qv__RunId* run_id 1, struct qv__FinishedStatsGenerateOOSXMLResponse& result);

struct qv__PerformanceStatsGetResponse {
    struct qv__ArrayOfPerformanceStats stats;
};
// Names its subject by three integer ids rather than by names or a RunId; selector is optional.
int qv__PerformanceStatsGet(xsd__int job_id, xsd__int group_id, xsd__int compare_pair_id,
                            struct qv__FinishedStatsSelector* selector 0,
                            struct qv__PerformanceStatsGetResponse& result);

struct qv__UserPreferenceListOpenResponse {
    xsd__unsignedLong user_preference_list_handle;
};
int qv__UserPreferenceListOpen(struct qv__UserPreferenceListOpenResponse& result);

struct qv__UserPreferenceListCloseResponse { };
int qv__UserPreferenceListClose(xsd__unsignedLong user_preference_list_handle,
                                struct qv__UserPreferenceListCloseResponse& result);

struct qv__UserPreferenceListNextResponse {
    struct qv__ArrayOfName user_preferences;
};
// User preferences and favorites are listed as bare names (ArrayOfName) rather than Lite records;
// the full record comes from the matching Get by name.
int qv__UserPreferenceListNext(xsd__unsignedLong user_preference_list_handle, xsd__int nrecs,
                               struct qv__UserPreferenceListNextResponse& result);

struct qv__UserPreferenceCreateResponse { };
int qv__UserPreferenceCreate(struct qv__UserPreference* user_preference 1,
                             struct qv__UserPreferenceCreateResponse& result);

struct qv__UserPreferenceDeleteResponse { };
int qv__UserPreferenceDelete(xsd__string name 1, struct qv__UserPreferenceDeleteResponse& result);

struct qv__UserPreferenceUpdateResponse { };
int qv__UserPreferenceUpdate(struct qv__UserPreference* user_preference 1,
                             struct qv__UserPreferenceUpdateResponse& result);

struct qv__UserPreferenceGetResponse {
    struct qv__UserPreference* user_preference 0;
};
int qv__UserPreferenceGet(xsd__string name 1, struct qv__UserPreferenceGetResponse& result);

struct qv__FavoriteListOpenResponse {
    xsd__unsignedLong favorites_list_handle;
};
int qv__FavoriteListOpen(struct qv__FavoriteListOpenResponse& result);

struct qv__FavoriteListCloseResponse { };
int qv__FavoriteListClose(xsd__unsignedLong favorites_list_handle, struct qv__FavoriteListCloseResponse& result);

struct qv__FavoriteListNextResponse {
    struct qv__ArrayOfName favorites;
};
int qv__FavoriteListNext(xsd__unsignedLong favorites_list_handle, xsd__int nrecs,
                         struct qv__FavoriteListNextResponse& result);

struct qv__FavoriteCreateResponse { };
int qv__FavoriteCreate(struct qv__Favorite* favorites 1, struct qv__FavoriteCreateResponse& result);

struct qv__FavoriteDeleteResponse { };
int qv__FavoriteDelete(xsd__string name 1, struct qv__FavoriteDeleteResponse& result);

struct qv__FavoriteUpdateResponse { };
int qv__FavoriteUpdate(struct qv__Favorite* favorites 1, struct qv__FavoriteUpdateResponse& result);

struct qv__FavoriteGetResponse {
    struct qv__Favorite* favorites 0;
};
int qv__FavoriteGet(xsd__string name 1, struct qv__FavoriteGetResponse& result);
