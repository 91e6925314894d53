#include "WireRoundTrip.h"

#include "app/korvessa2_0/soap/ServiceSoapMode.h"
#include "soapH.h"

#include <cstring>
#include <sstream>

ServiceSoapContext::ServiceSoapContext(bool strict) : soap_(soap_new1(kServiceSoapMode))
{
    if (strict)
        soap_set_imode(soap_, SOAP_XML_STRICT);
}

ServiceSoapContext::~ServiceSoapContext()
{
    soap_destroy(soap_);
    soap_end(soap_);
    soap_free(soap_);
}

namespace {

// The element name with its prefix replaced by the namespace table's prefix for
// the same namespace, so that the value is written back under a declared name.
std::string tableTag(struct soap* soap, const std::string& tag)
{
    const std::size_t colon = tag.find(':');
    const std::string prefix = colon == std::string::npos ? "" : tag.substr(0, colon);
    const Namespace* table = soap->local_namespaces ? soap->local_namespaces : soap->namespaces;
    for (const soap_nlist* np = soap->nlist; np && table; np = np->next) {
        if (prefix == np->id) {
            if (np->index >= 0)
                return std::string(table[np->index].id) + ":" + tag.substr(colon + 1);
            break;
        }
    }
    return tag;
}

// Reads the value; returns it (or null) and its type id, and the element name.
void* readValue(struct soap* soap, const std::string& typeName, int& typeId, std::string& tag)
{
    if (typeName == "SOAP-ENV:Header") {
        tag = typeName;
        typeId = SOAP_TYPE_SOAP_ENV__Header;
        if (soap_getheader(soap))
            return nullptr;
        return soap->header;
    }
    if (typeName == "SOAP-ENV:Fault") {
        tag = typeName;
        typeId = SOAP_TYPE_SOAP_ENV__Fault;
        if (soap_getfault(soap))
            return nullptr;
        return soap->fault;
    }
    if (soap_peek_element(soap))
        return nullptr;
    tag = tableTag(soap, soap->tag);
    if (!typeName.empty()) {
        // Read as the named type: it stands in for the element's xsi:type. Its
        // prefix is taken from the namespace table and bound under a prefix of
        // our own, since the input may use any prefix or none for it.
        std::string name = typeName;
        const std::size_t colon = name.find(':');
        const Namespace* table = soap->local_namespaces ? soap->local_namespaces : soap->namespaces;
        for (const Namespace* ns = table; colon != std::string::npos && ns && ns->id; ++ns) {
            if (name.compare(0, colon, ns->id) == 0 && std::strlen(ns->id) == colon) {
                soap_push_namespace(soap, "korv-wire", ns->ns);
                name = "korv-wire" + name.substr(colon);
                break;
            }
        }
        soap_strcpy(soap->type, sizeof(soap->type), name.c_str());
    }
    return soap_getelement(soap, nullptr, &typeId);
}

// Writes the value back, inside an envelope (with the header read) when asked.
int writeValue(struct soap* soap, const void* value, int typeId, const std::string& tag, bool inEnvelope)
{
    soap->encodingStyle = nullptr;
    if (typeId == SOAP_TYPE_SOAP_ENV__Header) {
        soap_serializeheader(soap);
        if (soap_begin_send(soap) || soap_putheader(soap))
            return soap->error;
        return soap_end_send(soap);
    }
    if (typeId == SOAP_TYPE_SOAP_ENV__Fault) {
        soap_serializefault(soap);
        if (soap_begin_send(soap) || soap_putfault(soap))
            return soap->error;
        return soap_end_send(soap);
    }
    soap_markelement(soap, value, typeId);
    if (soap_begin_send(soap))
        return soap->error;
    if (inEnvelope) {
        soap_serializeheader(soap);
        if (soap_envelope_begin_out(soap) || soap_putheader(soap) || soap_body_begin_out(soap) ||
            soap_putelement(soap, value, tag.c_str(), 0, typeId) || soap_body_end_out(soap) ||
            soap_envelope_end_out(soap))
            return soap->error;
    } else if (soap_putelement(soap, value, tag.c_str(), 0, typeId)) {
        return soap->error;
    }
    return soap_end_send(soap);
}

} // namespace

WireResult wireRoundTrip(const std::string& typeName, const std::string& input, const WireOptions& options)
{
    WireResult result;
    ServiceSoapContext context(options.strict);
    struct soap* soap = context.get();
    std::istringstream in(input);
    soap->is = &in;
    std::string tag;
    void* value = nullptr;
    if (soap_begin_recv(soap) == SOAP_OK) {
        if (options.envelope) {
            // The header is read by the envelope frame itself, as the server reads it.
            const bool header = typeName == "SOAP-ENV:Header";
            if (soap_envelope_begin_in(soap) == SOAP_OK && soap_recv_header(soap) == SOAP_OK &&
                soap_body_begin_in(soap) == SOAP_OK) {
                if (header) {
                    tag = typeName;
                    result.typeId = SOAP_TYPE_SOAP_ENV__Header;
                    value = soap->header;
                    if (!value)
                        soap->error = SOAP_NO_DATA;
                } else {
                    value = readValue(soap, typeName, result.typeId, tag);
                }
            }
            if (value && (soap_body_end_in(soap) || soap_envelope_end_in(soap)))
                value = nullptr;
        } else {
            value = readValue(soap, typeName, result.typeId, tag);
        }
        if (value && soap_end_recv(soap))
            value = nullptr;
    }
    soap->is = nullptr;
    if (!value) {
        result.status = soap->error ? soap->error : SOAP_NO_DATA;
        return result;
    }
    soap_set_version(soap, options.soap12 ? 2 : 1);
    std::ostringstream out;
    soap->os = &out;
    result.status = writeValue(soap, value, result.typeId, tag, options.envelope);
    soap->os = nullptr;
    result.xml = out.str();
    return result;
}
