#pragma once
// Reads one value of the web service from XML with the generated readers and
// writes it back with the generated writers, for wire tests. Used by the
// korv_soap_wire tool and by the serializer tests.

#include <string>

struct soap;

// Owns one SOAP context set up as the service's programs set theirs up;
// `strict` reads with SOAP_XML_STRICT.
class ServiceSoapContext {
public:
    explicit ServiceSoapContext(bool strict = false);
    ~ServiceSoapContext();
    ServiceSoapContext(const ServiceSoapContext&) = delete;
    ServiceSoapContext& operator=(const ServiceSoapContext&) = delete;
    struct soap* get() const { return soap_; }

private:
    struct soap* soap_;
};

struct WireOptions {
    bool soap12 = false; // write SOAP-ENV elements in SOAP 1.2 form
    bool strict = false; // read with SOAP_XML_STRICT
    bool envelope = false; // the input is a whole SOAP envelope; the value is
        // its header ("SOAP-ENV:Header") or the first
        // element of its body, and a body value is written
        // back in an envelope with the header
};

struct WireResult {
    int status = 0; // gSOAP status of the read (or of the write, when the read succeeded)
    int typeId = 0; // generated type id of the value read
    std::string xml; // the value written back (empty when the read failed)
};

// typeName: "SOAP-ENV:Header" or "SOAP-ENV:Fault" for the envelope parts, an
// XML type name of the service ("qv:RunId", "xsd:dateTime", "qv:RunFlags"...)
// to read the element as that type, or "" to choose the type from the element's
// xsi:type or name. The value is written back under the element's own name.
WireResult wireRoundTrip(const std::string& typeName, const std::string& input,
                         const WireOptions& options = WireOptions());
