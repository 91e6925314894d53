// A holder that names every pointer type of the service's own types, so that
// soapcpp2 writes the five pointer serializers of each (serialize, put, out, get,
// in) and gives each a case in the type-id switches soap_getelement,
// soap_putelement and soap_markelement. Many of them back no field of any
// message: the pointers to the operation responses, to the error element types,
// to qv:Enumeration and xsd:QName, and to types that travel only by value or as
// array items. No operation carries the holder, so no message changes; the WSDL
// only gains the holder's complex types. (The pointers to the SOAP-ENV fault
// parts come with the runtime's fault structures.)

struct qv__PointerTypes {
    // Data types.
    struct qv__ErrorParam* ErrorParam;
    // Only each member's declared type matters. A pointer member makes soapcpp2 emit that pointer
    // type's serializers, and the member name only has to be unique within this struct.
    struct qv__Error* Error;
    struct qv__NameValuePair* NameValuePair;
    struct qv__MetaObject* MetaObject;
    struct qv__ConnectionComparisonFormat* ConnectionComparisonFormat;
    struct qv__ConnectionDatatypeInfo* ConnectionDatatypeInfo;
    struct qv__ConnectionLite* ConnectionLite;
    // Pointers to qv__Connection, qv__GroupLite, qv__ComparePair, qv__RunId and
    // qv__MetaLookupDescription are already operation parameter types. soapcpp2 emits one set of
    // serializers per type, so listing them again adds nothing for them.
    struct qv__Connection* Connection;
    struct qv__ProfileLite* ProfileLite;
    struct qv__Profile* Profile;
    struct qv__Column* Column;
    struct qv__ColumnPair* ColumnPair;
    struct qv__ComparePairLite* ComparePairLite;
    struct qv__GroupLite* GroupLite;
    struct qv__EnscribePartition* EnscribePartition;
    struct qv__SQLWhereClause* SQLWhereClause;
    struct qv__PartitionInfo* PartitionInfo;
    struct qv__ComparePair* ComparePair;
    struct qv__Group* Group;
    struct qv__ComparePairSystemMapping* ComparePairSystemMapping;
    struct qv__ValidationStatusColumn* ValidationStatusColumn;
    struct qv__JobLite* JobLite;
    struct qv__Job* Job;
    struct qv__ConfigItemPair* ConfigItemPair;
    struct qv__ConfigItem* ConfigItem;
    struct qv__ConfigSubGroup* ConfigSubGroup;
    struct qv__ConfigGroup* ConfigGroup;
    struct qv__RunId* RunId;
    struct qv__PartitionOverride* PartitionOverride;
    struct qv__RunPair* RunPair;
    struct qv__RunningStats* RunningStats;
    struct qv__FinishedStats* FinishedStats;
    struct qv__FinishedStatsSelector* FinishedStatsSelector;
    struct qv__PerformanceStats* PerformanceStats;
    struct qv__UserPreference* UserPreference;
    struct qv__Shortcut* Shortcut;
    struct qv__Favorite* Favorite;
    struct qv__MetaLookupDescription* MetaLookupDescription;
    struct qv__RunComparePair* RunComparePair;
    // Each data type that has a pointer form appears once, whether or not any message field holds
    // it by pointer.
    struct qv__RunCompareGroup* RunCompareGroup;
    // Arrays.
    struct qv__ArrayOfName* ArrayOfName;
    // Array pointers are used directly by operations that take an optional array: names in
    // FinishedStatsGet, inFlags in ComparePairGetById, and the four optional arrays of
    // RunJobModify.
    struct qv__ArrayOfNameValuePair* ArrayOfNameValuePair;
    struct qv__ArrayOfConnectionDatatypeInfo* ArrayOfConnectionDatatypeInfo;
    struct qv__ArrayOfCPGetFlags* ArrayOfCPGetFlags;
    struct qv__ArrayOfEnscribePartition* ArrayOfEnscribePartition;
    struct qv__ArrayOfSQLWhereClause* ArrayOfSQLWhereClause;
    struct qv__ArrayOfConfigItemPair* ArrayOfConfigItemPair;
    struct qv__ArrayOfPartitionOverride* ArrayOfPartitionOverride;
    struct qv__ArrayOfRunFlags* ArrayOfRunFlags;
    struct qv__ArrayOfRunPair* ArrayOfRunPair;
    struct qv__ArrayOfRunComparePair* ArrayOfRunComparePair;
    struct qv__ArrayOfRunCompareGroup* ArrayOfRunCompareGroup;
    // Enumerations.
    enum qv__ComparisonPhase* ComparisonPhase;
    // A pointer to an enumeration lets an element be absent, leaving a null pointer, instead of
    // always carrying a value. Only four of the seventeen enumerations are listed here.
    enum qv__RunFlags* RunFlags;
    enum qv__CPGetFlags* CPGetFlags;
    enum qv__ComparisonFormatType* ComparisonFormatType;
    // Numbers, boolean, date-time, texts and qualified names.
    xsd__unsignedLong* xsd_unsignedLong;
    // None of the operations takes xsd__QName or qv__Enumeration as a parameter type, so their
    // pointer serializers come only from their members here.
    xsd__dateTime* xsd_dateTime;
    xsd__int* xsd_int;
    xsd__boolean* xsd_boolean;
    xsd__string* xsd_string;
    xsd__QName* xsd_QName;
    qv__Enumeration* Enumeration;
    // Operation responses, in dispatch order.
    struct qv__SessionStartResponse* SessionStartResponse;
    // One member per operation, in the same order as qv_operations.h: 82 responses for 82
    // operations. Empty responses such as SessionStopResponse get pointer serializers this way
    // too.
    struct qv__SessionStopResponse* SessionStopResponse;
    struct qv__MetaSessionStartResponse* MetaSessionStartResponse;
    struct qv__MetaSessionStopResponse* MetaSessionStopResponse;
    struct qv__CheckMgrConnectionResponse* CheckMgrConnectionResponse;
    struct qv__CheckDbConnectionResponse* CheckDbConnectionResponse;
    struct qv__GetDbDatatypesResponse* GetDbDatatypesResponse;
    struct qv__ConnStartResponse* ConnStartResponse;
    struct qv__ConnStopResponse* ConnStopResponse;
    struct qv__ConnMetaListOpenResponse* ConnMetaListOpenResponse;
    struct qv__ConnMetaListCloseResponse* ConnMetaListCloseResponse;
    struct qv__ConnMetaListNextResponse* ConnMetaListNextResponse;
    struct qv__ConnMetaWorkResponse* ConnMetaWorkResponse;
    struct qv__ShutdownResponse* ShutdownResponse;
    struct qv__AdminResponse* AdminResponse;
    struct qv__ConnectionListOpenResponse* ConnectionListOpenResponse;
    struct qv__ConnectionListCloseResponse* ConnectionListCloseResponse;
    struct qv__ConnectionListNextResponse* ConnectionListNextResponse;
    struct qv__ConnectionCreateResponse* ConnectionCreateResponse;
    struct qv__ConnectionDeleteResponse* ConnectionDeleteResponse;
    struct qv__ConnectionUpdateResponse* ConnectionUpdateResponse;
    struct qv__ConnectionGetResponse* ConnectionGetResponse;
    struct qv__GroupListOpenResponse* GroupListOpenResponse;
    struct qv__GroupListCloseResponse* GroupListCloseResponse;
    struct qv__GroupListNextResponse* GroupListNextResponse;
    struct qv__GroupCreateResponse* GroupCreateResponse;
    struct qv__GroupDeleteResponse* GroupDeleteResponse;
    struct qv__GroupUpdateResponse* GroupUpdateResponse;
    struct qv__GroupGetResponse* GroupGetResponse;
    struct qv__ProfileListOpenResponse* ProfileListOpenResponse;
    struct qv__ProfileListCloseResponse* ProfileListCloseResponse;
    struct qv__ProfileListNextResponse* ProfileListNextResponse;
    struct qv__ProfileCreateResponse* ProfileCreateResponse;
    struct qv__ProfileDeleteResponse* ProfileDeleteResponse;
    struct qv__ProfileUpdateResponse* ProfileUpdateResponse;
    struct qv__ProfileGetResponse* ProfileGetResponse;
    struct qv__JobListOpenResponse* JobListOpenResponse;
    struct qv__JobListCloseResponse* JobListCloseResponse;
    struct qv__JobListNextResponse* JobListNextResponse;
    struct qv__JobCreateResponse* JobCreateResponse;
    struct qv__JobDeleteResponse* JobDeleteResponse;
    struct qv__JobUpdateResponse* JobUpdateResponse;
    struct qv__JobGetResponse* JobGetResponse;
    struct qv__ComparePairCreateResponse* ComparePairCreateResponse;
    struct qv__ComparePairDeleteByIdResponse* ComparePairDeleteByIdResponse;
    struct qv__ComparePairUpdateByIdResponse* ComparePairUpdateByIdResponse;
    struct qv__ComparePairGetByIdResponse* ComparePairGetByIdResponse;
    struct qv__ComparePairGetSystemMappingByIdResponse* ComparePairGetSystemMappingByIdResponse;
    struct qv__ComparePairGetSystemMappingResponse* ComparePairGetSystemMappingResponse;
    struct qv__ComparePairValidateResponse* ComparePairValidateResponse;
    struct qv__ComparePairValidateByIdResponse* ComparePairValidateByIdResponse;
    struct qv__DescribeResponse* DescribeResponse;
    struct qv__RunJobPrepareResponse* RunJobPrepareResponse;
    struct qv__RunJobDescribeResponse* RunJobDescribeResponse;
    struct qv__RunJobListOpenResponse* RunJobListOpenResponse;
    struct qv__RunJobListCloseResponse* RunJobListCloseResponse;
    struct qv__RunJobListNextResponse* RunJobListNextResponse;
    struct qv__RunJobModifyResponse* RunJobModifyResponse;
    struct qv__RunJobResponse* RunJobResponse;
    struct qv__RunJobCancelResponse* RunJobCancelResponse;
    struct qv__RunJobRunningResponse* RunJobRunningResponse;
    struct qv__RunStatsOpenResponse* RunStatsOpenResponse;
    struct qv__RunStatsCloseResponse* RunStatsCloseResponse;
    struct qv__RunStatsNextResponse* RunStatsNextResponse;
    struct qv__FinishedStatsGetResponse* FinishedStatsGetResponse;
    struct qv__FinishedStatsGetByIdResponse* FinishedStatsGetByIdResponse;
    struct qv__FinishedStatsGenerateOOSXMLResponse* FinishedStatsGenerateOOSXMLResponse;
    struct qv__PerformanceStatsGetResponse* PerformanceStatsGetResponse;
    struct qv__UserPreferenceListOpenResponse* UserPreferenceListOpenResponse;
    struct qv__UserPreferenceListCloseResponse* UserPreferenceListCloseResponse;
    struct qv__UserPreferenceListNextResponse* UserPreferenceListNextResponse;
    struct qv__UserPreferenceCreateResponse* UserPreferenceCreateResponse;
    struct qv__UserPreferenceDeleteResponse* UserPreferenceDeleteResponse;
    struct qv__UserPreferenceUpdateResponse* UserPreferenceUpdateResponse;
    struct qv__UserPreferenceGetResponse* UserPreferenceGetResponse;
    struct qv__FavoriteListOpenResponse* FavoriteListOpenResponse;
    struct qv__FavoriteListCloseResponse* FavoriteListCloseResponse;
    struct qv__FavoriteListNextResponse* FavoriteListNextResponse;
    struct qv__FavoriteCreateResponse* FavoriteCreateResponse;
    struct qv__FavoriteDeleteResponse* FavoriteDeleteResponse;
    struct qv__FavoriteUpdateResponse* FavoriteUpdateResponse;
    // FavoriteGetResponse closes the response list. The next member, error_elements, is held by
    // value rather than as a pointer.
    struct qv__FavoriteGetResponse* FavoriteGetResponse;
    // Error element types (generated from the error-code table into qv_codes.h).
    struct qv__ErrorElementPointerTypes error_elements;
};
