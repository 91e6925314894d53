// Service description of the korvessa web service, read by soapcpp2 (gSOAP 2.8)
// at build time. It declares the SOAP header and fault detail, every data type,
// enumeration and error code of the service, and its 82 operations in dispatch
// order. soapcpp2 generates the serializers, the server skeleton, the client
// stubs, the namespace table and the WSDL from it into the build tree.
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

// xsd:dateTime held as a broken-down UTC time (struct tm); serializer from
// gSOAP's custom/struct_tm.c, compiled into korv_soap.
#import "custom/struct_tm.h"

typedef char *xsd__string;
typedef char *xsd__QName;
typedef char *xsd__date;
typedef int xsd__int;
typedef unsigned int xsd__unsignedInt;
typedef ULONG64 xsd__unsignedLong;
typedef bool xsd__boolean;

// The kinds of a setting in a settings description ("qv:type" of a ConfigItem).
typedef xsd__QName qv__Enumeration;

// The two handles of every call; 0 means none.
struct SOAP_ENV__Header {
  xsd__unsignedLong qv__authorization_handle;
  xsd__unsignedLong qv__metaSession_handle;
};

// Fault detail: one typed value (the service's qv__Fault error list, with
// __type = SOAP_TYPE_qv__Fault) written as the element "fault", and literal XML.
struct SOAP_ENV__Detail {
  int __type;
  void *fault;
  _XML __any;
};

// Generated at build time from the error-code and name-type tables
// (ErrorCodeTable.cpp, NameTypeTable.cpp): enum qv__ErrorCode, one
// xsd:QName element type per named error code, enum qv__NameTypes.
#import "qv_codes.h"

#import "qv_enums.h"
#import "qv_types.h"
#import "qv_operations.h"
