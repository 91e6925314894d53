// Service description of the korvessa web service, read by soapcpp2 (gSOAP 2.8)
// at build time. It declares the SOAP header and fault detail, every data type,
// enumeration and error code of the service, its 82 operations in dispatch
// order, and a holder that names every pointer type. soapcpp2 generates the
// serializers, the server skeleton, the client stubs, the namespace table and
// the WSDL from it into the build tree.
//
// Naming: a single '_' in a member name is a '-' on the wire, "qv__" is the
// "qv:" prefix. See NOTES.md beside this file for what gSOAP 2.8 writes
// differently from the service's reference wire form.

//gsoap qv schema namespace: http://korvessa.local/ws/2.0
//gsoap qv schema elementForm: qualified
//gsoap qv schema attributeForm: qualified
//gsoap qv service name: qv
//gsoap qv service namespace: http://korvessa.local/ws/2.0
//gsoap qv service style: document
//gsoap qv service encoding: literal
//gsoap qv service location: http://localhost:8080/

// Every operation carries both handles in its SOAP header, on input and on
// output, so clients generated from the WSDL pass and read them as declared
// header values.
//gsoap qv service method-header-part: SessionStart qv__authorization_handle
//gsoap qv service method-header-part: SessionStart qv__metaSession_handle
//gsoap qv service method-header-part: SessionStop qv__authorization_handle
//gsoap qv service method-header-part: SessionStop qv__metaSession_handle
//gsoap qv service method-header-part: MetaSessionStart qv__authorization_handle
//gsoap qv service method-header-part: MetaSessionStart qv__metaSession_handle
//gsoap qv service method-header-part: MetaSessionStop qv__authorization_handle
//gsoap qv service method-header-part: MetaSessionStop qv__metaSession_handle
//gsoap qv service method-header-part: CheckMgrConnection qv__authorization_handle
//gsoap qv service method-header-part: CheckMgrConnection qv__metaSession_handle
//gsoap qv service method-header-part: CheckDbConnection qv__authorization_handle
//gsoap qv service method-header-part: CheckDbConnection qv__metaSession_handle
//gsoap qv service method-header-part: GetDbDatatypes qv__authorization_handle
//gsoap qv service method-header-part: GetDbDatatypes qv__metaSession_handle
//gsoap qv service method-header-part: ConnStart qv__authorization_handle
//gsoap qv service method-header-part: ConnStart qv__metaSession_handle
//gsoap qv service method-header-part: ConnStop qv__authorization_handle
//gsoap qv service method-header-part: ConnStop qv__metaSession_handle
//gsoap qv service method-header-part: ConnMetaListOpen qv__authorization_handle
//gsoap qv service method-header-part: ConnMetaListOpen qv__metaSession_handle
//gsoap qv service method-header-part: ConnMetaListClose qv__authorization_handle
//gsoap qv service method-header-part: ConnMetaListClose qv__metaSession_handle
//gsoap qv service method-header-part: ConnMetaListNext qv__authorization_handle
//gsoap qv service method-header-part: ConnMetaListNext qv__metaSession_handle
//gsoap qv service method-header-part: ConnMetaWork qv__authorization_handle
//gsoap qv service method-header-part: ConnMetaWork qv__metaSession_handle
//gsoap qv service method-header-part: Shutdown qv__authorization_handle
//gsoap qv service method-header-part: Shutdown qv__metaSession_handle
//gsoap qv service method-header-part: Admin qv__authorization_handle
//gsoap qv service method-header-part: Admin qv__metaSession_handle
//gsoap qv service method-header-part: ConnectionListOpen qv__authorization_handle
//gsoap qv service method-header-part: ConnectionListOpen qv__metaSession_handle
//gsoap qv service method-header-part: ConnectionListClose qv__authorization_handle
//gsoap qv service method-header-part: ConnectionListClose qv__metaSession_handle
//gsoap qv service method-header-part: ConnectionListNext qv__authorization_handle
//gsoap qv service method-header-part: ConnectionListNext qv__metaSession_handle
//gsoap qv service method-header-part: ConnectionCreate qv__authorization_handle
//gsoap qv service method-header-part: ConnectionCreate qv__metaSession_handle
//gsoap qv service method-header-part: ConnectionDelete qv__authorization_handle
//gsoap qv service method-header-part: ConnectionDelete qv__metaSession_handle
//gsoap qv service method-header-part: ConnectionUpdate qv__authorization_handle
//gsoap qv service method-header-part: ConnectionUpdate qv__metaSession_handle
//gsoap qv service method-header-part: ConnectionGet qv__authorization_handle
//gsoap qv service method-header-part: ConnectionGet qv__metaSession_handle
//gsoap qv service method-header-part: GroupListOpen qv__authorization_handle
//gsoap qv service method-header-part: GroupListOpen qv__metaSession_handle
//gsoap qv service method-header-part: GroupListClose qv__authorization_handle
//gsoap qv service method-header-part: GroupListClose qv__metaSession_handle
//gsoap qv service method-header-part: GroupListNext qv__authorization_handle
//gsoap qv service method-header-part: GroupListNext qv__metaSession_handle
//gsoap qv service method-header-part: GroupCreate qv__authorization_handle
//gsoap qv service method-header-part: GroupCreate qv__metaSession_handle
//gsoap qv service method-header-part: GroupDelete qv__authorization_handle
//gsoap qv service method-header-part: GroupDelete qv__metaSession_handle
//gsoap qv service method-header-part: GroupUpdate qv__authorization_handle
//gsoap qv service method-header-part: GroupUpdate qv__metaSession_handle
//gsoap qv service method-header-part: GroupGet qv__authorization_handle
//gsoap qv service method-header-part: GroupGet qv__metaSession_handle
//gsoap qv service method-header-part: ProfileListOpen qv__authorization_handle
//gsoap qv service method-header-part: ProfileListOpen qv__metaSession_handle
//gsoap qv service method-header-part: ProfileListClose qv__authorization_handle
//gsoap qv service method-header-part: ProfileListClose qv__metaSession_handle
//gsoap qv service method-header-part: ProfileListNext qv__authorization_handle
//gsoap qv service method-header-part: ProfileListNext qv__metaSession_handle
//gsoap qv service method-header-part: ProfileCreate qv__authorization_handle
//gsoap qv service method-header-part: ProfileCreate qv__metaSession_handle
//gsoap qv service method-header-part: ProfileDelete qv__authorization_handle
//gsoap qv service method-header-part: ProfileDelete qv__metaSession_handle
//gsoap qv service method-header-part: ProfileUpdate qv__authorization_handle
//gsoap qv service method-header-part: ProfileUpdate qv__metaSession_handle
//gsoap qv service method-header-part: ProfileGet qv__authorization_handle
//gsoap qv service method-header-part: ProfileGet qv__metaSession_handle
//gsoap qv service method-header-part: JobListOpen qv__authorization_handle
//gsoap qv service method-header-part: JobListOpen qv__metaSession_handle
//gsoap qv service method-header-part: JobListClose qv__authorization_handle
//gsoap qv service method-header-part: JobListClose qv__metaSession_handle
//gsoap qv service method-header-part: JobListNext qv__authorization_handle
//gsoap qv service method-header-part: JobListNext qv__metaSession_handle
//gsoap qv service method-header-part: JobCreate qv__authorization_handle
//gsoap qv service method-header-part: JobCreate qv__metaSession_handle
//gsoap qv service method-header-part: JobDelete qv__authorization_handle
//gsoap qv service method-header-part: JobDelete qv__metaSession_handle
//gsoap qv service method-header-part: JobUpdate qv__authorization_handle
//gsoap qv service method-header-part: JobUpdate qv__metaSession_handle
//gsoap qv service method-header-part: JobGet qv__authorization_handle
//gsoap qv service method-header-part: JobGet qv__metaSession_handle
//gsoap qv service method-header-part: ComparePairCreate qv__authorization_handle
//gsoap qv service method-header-part: ComparePairCreate qv__metaSession_handle
//gsoap qv service method-header-part: ComparePairDeleteById qv__authorization_handle
//gsoap qv service method-header-part: ComparePairDeleteById qv__metaSession_handle
//gsoap qv service method-header-part: ComparePairUpdateById qv__authorization_handle
//gsoap qv service method-header-part: ComparePairUpdateById qv__metaSession_handle
//gsoap qv service method-header-part: ComparePairGetById qv__authorization_handle
//gsoap qv service method-header-part: ComparePairGetById qv__metaSession_handle
//gsoap qv service method-header-part: ComparePairGetSystemMappingById qv__authorization_handle
//gsoap qv service method-header-part: ComparePairGetSystemMappingById qv__metaSession_handle
//gsoap qv service method-header-part: ComparePairGetSystemMapping qv__authorization_handle
//gsoap qv service method-header-part: ComparePairGetSystemMapping qv__metaSession_handle
//gsoap qv service method-header-part: ComparePairValidate qv__authorization_handle
//gsoap qv service method-header-part: ComparePairValidate qv__metaSession_handle
//gsoap qv service method-header-part: ComparePairValidateById qv__authorization_handle
//gsoap qv service method-header-part: ComparePairValidateById qv__metaSession_handle
//gsoap qv service method-header-part: Describe qv__authorization_handle
//gsoap qv service method-header-part: Describe qv__metaSession_handle
//gsoap qv service method-header-part: RunJobPrepare qv__authorization_handle
//gsoap qv service method-header-part: RunJobPrepare qv__metaSession_handle
//gsoap qv service method-header-part: RunJobDescribe qv__authorization_handle
//gsoap qv service method-header-part: RunJobDescribe qv__metaSession_handle
//gsoap qv service method-header-part: RunJobListOpen qv__authorization_handle
//gsoap qv service method-header-part: RunJobListOpen qv__metaSession_handle
//gsoap qv service method-header-part: RunJobListClose qv__authorization_handle
//gsoap qv service method-header-part: RunJobListClose qv__metaSession_handle
//gsoap qv service method-header-part: RunJobListNext qv__authorization_handle
//gsoap qv service method-header-part: RunJobListNext qv__metaSession_handle
//gsoap qv service method-header-part: RunJobModify qv__authorization_handle
//gsoap qv service method-header-part: RunJobModify qv__metaSession_handle
//gsoap qv service method-header-part: RunJob qv__authorization_handle
//gsoap qv service method-header-part: RunJob qv__metaSession_handle
//gsoap qv service method-header-part: RunJobCancel qv__authorization_handle
//gsoap qv service method-header-part: RunJobCancel qv__metaSession_handle
//gsoap qv service method-header-part: RunJobRunning qv__authorization_handle
//gsoap qv service method-header-part: RunJobRunning qv__metaSession_handle
//gsoap qv service method-header-part: RunStatsOpen qv__authorization_handle
//gsoap qv service method-header-part: RunStatsOpen qv__metaSession_handle
//gsoap qv service method-header-part: RunStatsClose qv__authorization_handle
//gsoap qv service method-header-part: RunStatsClose qv__metaSession_handle
//gsoap qv service method-header-part: RunStatsNext qv__authorization_handle
//gsoap qv service method-header-part: RunStatsNext qv__metaSession_handle
//gsoap qv service method-header-part: FinishedStatsGet qv__authorization_handle
//gsoap qv service method-header-part: FinishedStatsGet qv__metaSession_handle
//gsoap qv service method-header-part: FinishedStatsGetById qv__authorization_handle
//gsoap qv service method-header-part: FinishedStatsGetById qv__metaSession_handle
//gsoap qv service method-header-part: FinishedStatsGenerateOOSXML qv__authorization_handle
//gsoap qv service method-header-part: FinishedStatsGenerateOOSXML qv__metaSession_handle
//gsoap qv service method-header-part: PerformanceStatsGet qv__authorization_handle
//gsoap qv service method-header-part: PerformanceStatsGet qv__metaSession_handle
//gsoap qv service method-header-part: UserPreferenceListOpen qv__authorization_handle
//gsoap qv service method-header-part: UserPreferenceListOpen qv__metaSession_handle
//gsoap qv service method-header-part: UserPreferenceListClose qv__authorization_handle
//gsoap qv service method-header-part: UserPreferenceListClose qv__metaSession_handle
//gsoap qv service method-header-part: UserPreferenceListNext qv__authorization_handle
//gsoap qv service method-header-part: UserPreferenceListNext qv__metaSession_handle
//gsoap qv service method-header-part: UserPreferenceCreate qv__authorization_handle
//gsoap qv service method-header-part: UserPreferenceCreate qv__metaSession_handle
//gsoap qv service method-header-part: UserPreferenceDelete qv__authorization_handle
//gsoap qv service method-header-part: UserPreferenceDelete qv__metaSession_handle
//gsoap qv service method-header-part: UserPreferenceUpdate qv__authorization_handle
//gsoap qv service method-header-part: UserPreferenceUpdate qv__metaSession_handle
//gsoap qv service method-header-part: UserPreferenceGet qv__authorization_handle
//gsoap qv service method-header-part: UserPreferenceGet qv__metaSession_handle
//gsoap qv service method-header-part: FavoriteListOpen qv__authorization_handle
//gsoap qv service method-header-part: FavoriteListOpen qv__metaSession_handle
//gsoap qv service method-header-part: FavoriteListClose qv__authorization_handle
//gsoap qv service method-header-part: FavoriteListClose qv__metaSession_handle
//gsoap qv service method-header-part: FavoriteListNext qv__authorization_handle
//gsoap qv service method-header-part: FavoriteListNext qv__metaSession_handle
//gsoap qv service method-header-part: FavoriteCreate qv__authorization_handle
//gsoap qv service method-header-part: FavoriteCreate qv__metaSession_handle
//gsoap qv service method-header-part: FavoriteDelete qv__authorization_handle
//gsoap qv service method-header-part: FavoriteDelete qv__metaSession_handle
//gsoap qv service method-header-part: FavoriteUpdate qv__authorization_handle
//gsoap qv service method-header-part: FavoriteUpdate qv__metaSession_handle
//gsoap qv service method-header-part: FavoriteGet qv__authorization_handle
//gsoap qv service method-header-part: FavoriteGet qv__metaSession_handle

// xsd:dateTime held as a broken-down UTC time (struct tm); serializer from
// gSOAP's custom/struct_tm.c, compiled into korv_soap.
#import "custom/struct_tm.h"

typedef char* xsd__string;
typedef char* xsd__QName;
typedef char* xsd__date;
typedef int xsd__int;
typedef unsigned int xsd__unsignedInt;
typedef ULONG64 xsd__unsignedLong;
typedef bool xsd__boolean;

// The kinds of a setting in a settings description ("qv:type" of a ConfigItem).
typedef xsd__QName qv__Enumeration;

// The two handles of every call; 0 means none. Their types are declared as
// elements (the leading '_'), so that the header's children are written without
// xsi:type, as the service writes them; -t still types everything in the body.
typedef xsd__unsignedLong _qv__authorization_handle;
typedef xsd__unsignedLong _qv__metaSession_handle;
struct SOAP_ENV__Header {
    _qv__authorization_handle qv__authorization_handle;
    _qv__metaSession_handle qv__metaSession_handle;
};

// Fault detail: one typed value (the service's qv__Fault error list, with
// __type = SOAP_TYPE_qv__Fault) written as the element "fault", and literal XML.
struct SOAP_ENV__Detail {
    int __type;
    void* fault;
    _XML __any;
};

// Generated at build time from the error-code and name-type tables
// (ErrorCodeTable.cpp, NameTypeTable.cpp): enum qv__ErrorCode, one
// xsd:QName element type per named error code, enum qv__NameTypes.
#import "qv_codes.h"

#import "qv_enums.h"
#import "qv_types.h"
#import "qv_operations.h"

// Names every pointer type, so that each has its serializers.
#import "qv_pointer_types.h"
