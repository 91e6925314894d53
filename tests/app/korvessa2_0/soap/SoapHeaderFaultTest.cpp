// The SOAP header with its two handles, and service faults with the error list
// in their detail, in SOAP 1.1 and SOAP 1.2 form.

#include "WireRoundTrip.h"
#include "WireTestSupport.h"
#include "app/korvessa2_0/soap/ServiceSoapMode.h"
#include "soapH.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

WireResult readHeader(const std::string& children, const WireOptions& options = WireOptions())
{
    // The children are wrapped in a SOAP-ENV:Header element carrying kNs's namespace declarations,
    // then read and written as the header type.
    return wireRoundTrip("SOAP-ENV:Header", "<SOAP-ENV:Header" + kNs + ">" + children + "</SOAP-ENV:Header>", options);
}

TEST(SoapHeader, BothHandlesTravelBothWays)
{
    // 18446744073709551615 is 2^64-1, and 4294967296 is 2^32. Their unchanged round trip shows
    // that both handle fields hold more than 32 bits.
    WireResult r = readHeader("<qv:authorization-handle>18446744073709551615</qv:authorization-handle>"
                              "<qv:metaSession-handle>4294967296</qv:metaSession-handle>");
    ASSERT_EQ(r.status, SOAP_OK);
    EXPECT_EQ(textOf(r.xml, "qv:authorization-handle"), "18446744073709551615");
    EXPECT_EQ(textOf(r.xml, "qv:metaSession-handle"), "4294967296");
    // Written in declaration order, without xsi:type.
    EXPECT_LT(r.xml.find("qv:authorization-handle"), r.xml.find("qv:metaSession-handle"));
    EXPECT_NE(r.xml.find("<qv:authorization-handle>"), std::string::npos);
    EXPECT_NE(r.xml.find("<qv:metaSession-handle>"), std::string::npos);
    EXPECT_EQ(r.xml.find("xsi:type"), std::string::npos);
}

TEST(SoapHeader, MissingHandleReadsAsZeroUnlessStrict)
{
    const std::string onlyAuth = "<qv:authorization-handle>12</qv:authorization-handle>";
    // Only the authorization handle is given. Outside strict mode, the absent metaSession-handle
    // reads as 0 and is written back explicitly.
    WireResult r = readHeader(onlyAuth);
    ASSERT_EQ(r.status, SOAP_OK);
    EXPECT_EQ(textOf(r.xml, "qv:authorization-handle"), "12");
    EXPECT_EQ(textOf(r.xml, "qv:metaSession-handle"), "0");
    WireOptions strict;
    strict.strict = true;
    // In strict mode, the missing required element is refused with SOAP_OCCURS.
    EXPECT_EQ(readHeader(onlyAuth, strict).status, SOAP_OCCURS);
}

TEST(SoapHeader, ChildrenInAnyOrderFirstOccurrenceKept)
{
    // The metaSession handle comes first, an unknown child sits in the middle, and the
    // authorization handle is repeated. The expected result is 5, not 6, with the unknown child
    // skipped.
    WireResult r = readHeader("<qv:metaSession-handle>7</qv:metaSession-handle>"
                              "<qv:other>skipped</qv:other>"
                              "<qv:authorization-handle>5</qv:authorization-handle>"
                              "<qv:authorization-handle>6</qv:authorization-handle>");
    ASSERT_EQ(r.status, SOAP_OK);
    EXPECT_EQ(textOf(r.xml, "qv:authorization-handle"), "5");
    EXPECT_EQ(textOf(r.xml, "qv:metaSession-handle"), "7");
}

TEST(SoapHeader, RefusesWhatItCannotRead)
{
    // Text that is not a number is refused with SOAP_TYPE.
    EXPECT_EQ(readHeader("<qv:authorization-handle>abc</qv:authorization-handle>").status, SOAP_TYPE);
}

TEST(SoapHeader, TypedHandlesAreRead)
{
    // A client may type its handles, as the earlier form of this header did.
    // Their xsi:type is not checked (the header declares none); their text is.
    WireResult typed = readHeader("<qv:authorization-handle xsi:type=\"xsd:unsignedLong\">8</qv:authorization-handle>"
                                  "<qv:metaSession-handle xsi:type=\"xsd:unsignedInt\">9</qv:metaSession-handle>");
    ASSERT_EQ(typed.status, SOAP_OK);
    EXPECT_EQ(textOf(typed.xml, "qv:authorization-handle"), "8");
    EXPECT_EQ(textOf(typed.xml, "qv:metaSession-handle"), "9");
    // A declared string type does not prevent the read, because only the text "8" is parsed.
    EXPECT_EQ(readHeader("<qv:metaSession-handle xsi:type=\"xsd:string\">8</qv:metaSession-handle>").status, SOAP_OK);
    // A declared numeric type does not rescue text that fails to parse.
    EXPECT_EQ(readHeader("<qv:metaSession-handle xsi:type=\"xsd:unsignedLong\">x</qv:metaSession-handle>").status,
              SOAP_TYPE);
}

TEST(SoapHeader, EntryThatMustBeUnderstoodIsRefused)
{
    // Read as the server reads it: inside an envelope.
    WireOptions envelope;
    // Reading inside an envelope is what makes mustUnderstand apply to unknown header entries.
    envelope.envelope = true;
    auto message = [](const std::string& entry) {
        return "<SOAP-ENV:Envelope" + kNs +
               "><SOAP-ENV:Header>"
               "<qv:authorization-handle>3</qv:authorization-handle>" +
               entry + "</SOAP-ENV:Header><SOAP-ENV:Body></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    };
    EXPECT_EQ(
        wireRoundTrip("SOAP-ENV:Header", message("<qv:x SOAP-ENV:mustUnderstand=\"1\">1</qv:x>"), envelope).status,
        SOAP_MUSTUNDERSTAND);
    // The same unknown entry without mustUnderstand is skipped, and the handle before it is still
    // read.
    WireResult r = wireRoundTrip("SOAP-ENV:Header", message("<qv:x>1</qv:x>"), envelope);
    ASSERT_EQ(r.status, SOAP_OK);
    EXPECT_EQ(textOf(r.xml, "qv:authorization-handle"), "3");
}

// A fault built the way the service builds one: a sender fault with the first
// error's code as subcode, the message as fault string, and the error list as
// the typed value of the SOAP 1.1 detail.
std::string sendServiceFault(int version)
{
    struct soap* soap = soap_new1(kServiceSoapMode);
    soap_set_version(soap, version);
    // With no encoding style set, the fault is written without a SOAP-ENV:encodingStyle attribute.
    soap->encodingStyle = nullptr;
    soap_sender_fault_subcode(soap, "qv:ErrObjDoesNotExist", "Internal error.", nullptr);

    // The arrays live in the context's memory, so soap_end releases them. Each element is
    // defaulted before being filled. The second error stays with zero parameters, which
    // expectServiceFault checks.
    qv__Error* errors = static_cast<qv__Error*>(soap_malloc(soap, 2 * sizeof(qv__Error)));
    for (int i = 0; i < 2; ++i)
        soap_default_qv__Error(soap, &errors[i]);
    errors[0].err_code = qvErrObjDoesNotExist;
    qv__ErrorParam* params = static_cast<qv__ErrorParam*>(soap_malloc(soap, 2 * sizeof(qv__ErrorParam)));
    const char* values[] = {"Job", "nightly \xc3\xa9t\xc3\xa9"}; // UTF-8 passes unchanged
    for (int i = 0; i < 2; ++i) {
        soap_default_qv__ErrorParam(soap, &params[i]);
        params[i].param_type = soap_strdup(soap, "xsd:string");
        params[i].param_value = soap_strdup(soap, values[i]);
    }
    errors[0].err_params.__ptr = params;
    errors[0].err_params.__size = 2;
    errors[1].err_code = qvInternalError;
    qv__Fault* list = static_cast<qv__Fault*>(soap_malloc(soap, sizeof(qv__Fault)));
    soap_default_qv__Fault(soap, list);
    list->errors.__ptr = errors;
    list->errors.__size = 2;
    SOAP_ENV__Detail* detail = static_cast<SOAP_ENV__Detail*>(soap_malloc(soap, sizeof(SOAP_ENV__Detail)));
    soap_default_SOAP_ENV__Detail(soap, detail);
    // __type tells the serializer what the untyped fault pointer refers to. This is what makes it
    // written with xsi:type="qv:Fault".
    detail->__type = SOAP_TYPE_qv__Fault;
    detail->fault = list;
    soap->fault->detail = detail;

    std::ostringstream out;
    soap->os = &out;
    soap->error = SOAP_FAULT;
    soap_send_fault(soap);
    soap->os = nullptr;
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    std::string text = out.str();
    // Everything before the XML declaration is dropped, so the returned message starts at the XML
    // itself. If "<?xml" were absent, find would return npos and substr would throw.
    return text.substr(text.find("<?xml"));
}

// Reads a fault message as a client does and checks the service's error list.
void expectServiceFault(const std::string& message, int version)
{
    struct soap* soap = soap_new1(kServiceSoapMode);
    std::istringstream in(message);
    soap->is = &in;
    ASSERT_EQ(soap_begin_recv(soap), SOAP_OK);
    ASSERT_EQ(soap_envelope_begin_in(soap), SOAP_OK);
    ASSERT_EQ(soap_recv_header(soap), SOAP_OK);
    ASSERT_EQ(soap_body_begin_in(soap), SOAP_OK);
    // The runtime reports a SOAP 1.2 "Sender" fault as its client-fault status.
    EXPECT_EQ(soap_recv_fault(soap, 1), version == 1 ? SOAP_FAULT : SOAP_CLI_FAULT);
    ASSERT_NE(soap->fault, nullptr);
    // The version is taken from the envelope namespace in the message, not from how the reading
    // context was created.
    EXPECT_EQ(soap->version, version);
    const SOAP_ENV__Fault& f = *soap->fault;
    // SOAP 1.1 carries faultcode and faultstring, while SOAP 1.2 carries Code with Value and
    // Subcode, plus Reason.
    if (version == 1) {
        EXPECT_STREQ(f.faultcode, "qv:ErrObjDoesNotExist");
        EXPECT_STREQ(f.faultstring, "Internal error.");
    } else {
        ASSERT_NE(f.SOAP_ENV__Code, nullptr);
        EXPECT_STREQ(f.SOAP_ENV__Code->SOAP_ENV__Value, "SOAP-ENV:Sender");
        ASSERT_NE(f.SOAP_ENV__Code->SOAP_ENV__Subcode, nullptr);
        EXPECT_STREQ(f.SOAP_ENV__Code->SOAP_ENV__Subcode->SOAP_ENV__Value, "qv:ErrObjDoesNotExist");
        ASSERT_NE(f.SOAP_ENV__Reason, nullptr);
        EXPECT_STREQ(f.SOAP_ENV__Reason->SOAP_ENV__Text, "Internal error.");
    }
    // The error list is the typed value of the SOAP 1.1 detail in both versions.
    ASSERT_NE(f.detail, nullptr);
    ASSERT_EQ(f.detail->__type, SOAP_TYPE_qv__Fault);
    // The cast is valid only because __type was just checked to be qv__Fault.
    const qv__Fault* list = static_cast<const qv__Fault*>(f.detail->fault);
    ASSERT_EQ(list->errors.__size, 2);
    const qv__Error& first = list->errors.__ptr[0];
    EXPECT_EQ(first.err_code, qvErrObjDoesNotExist);
    ASSERT_EQ(first.err_params.__size, 2);
    EXPECT_STREQ(first.err_params.__ptr[0].param_type, "xsd:string");
    EXPECT_STREQ(first.err_params.__ptr[0].param_value, "Job");
    EXPECT_STREQ(first.err_params.__ptr[1].param_value, "nightly \xc3\xa9t\xc3\xa9");
    EXPECT_EQ(list->errors.__ptr[1].err_code, qvInternalError);
    // The second error was only defaulted, so it arrives with an empty parameter list.
    EXPECT_EQ(list->errors.__ptr[1].err_params.__size, 0);
    soap->is = nullptr;
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
}

TEST(SoapFault, Soap11FaultCarriesSubcodeAndErrorList)
{
    std::string message = sendServiceFault(1);
    EXPECT_NE(message.find("<faultcode"), std::string::npos);
    // textOf returns the first matching element's text, while countOf below confirms that both
    // errors were written.
    EXPECT_EQ(textOf(message, "faultcode"), "qv:ErrObjDoesNotExist");
    EXPECT_NE(message.find("<fault xsi:type=\"qv:Fault\">"), std::string::npos);
    EXPECT_EQ(textOf(message, "qv:err-code"), "qvErrObjDoesNotExist");
    EXPECT_EQ(countOf(message, "qv:err-code"), 2);
    expectServiceFault(message, 1);
}

TEST(SoapFault, Soap12FaultCarriesSenderCodeSubcodeAndErrorList)
{
    std::string message = sendServiceFault(2);
    // The SOAP 1.2 envelope namespace shows that the version switch took effect.
    EXPECT_NE(message.find("http://www.w3.org/2003/05/soap-envelope"), std::string::npos);
    EXPECT_NE(message.find("<SOAP-ENV:Subcode>"), std::string::npos);
    EXPECT_NE(message.find("<detail><fault xsi:type=\"qv:Fault\">"), std::string::npos);
    expectServiceFault(message, 2);
}

TEST(SoapFault, FaultReadsBackThroughTheWireTool)
{
    for (bool soap12 : {false, true}) {
        std::string message = sendServiceFault(soap12 ? 2 : 1);
        // The Fault element is cut out of the full message, from its start tag through its end
        // tag.
        std::size_t start = message.find("<SOAP-ENV:Fault");
        std::size_t end = message.find("</SOAP-ENV:Fault>") + std::strlen("</SOAP-ENV:Fault>");
        std::string ns = soap12 ? " xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\"" : "";
        std::string fault = message.substr(start, end - start);
        // Right after the element name, the namespace declarations that the envelope supplied are
        // re-added. Without them, the SOAP-ENV, xsi, xsd and qv prefixes would be unbound once the
        // element stands alone. SOAP-ENV is bound to the 1.2 or the 1.1 namespace according to the
        // version.
        fault.insert(std::strlen("<SOAP-ENV:Fault"),
                     ns +
                         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                         " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                         " xmlns:qv=\"http://korvessa.local/ws/2.0\"" +
                         (soap12 ? "" : " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""));
        WireOptions options;
        // soap12 tells the wire tool to read the element as a SOAP 1.2 fault, matching the
        // namespace inserted above.
        options.soap12 = soap12;
        WireResult r = wireRoundTrip("SOAP-ENV:Fault", fault, options);
        ASSERT_EQ(r.status, SOAP_OK) << fault;
        EXPECT_EQ(countOf(r.xml, "qv:err-code"), 2);
        // The first param-value is the first error's first parameter, "Job".
        EXPECT_EQ(textOf(r.xml, "qv:param-value"), "Job");
    }
}

} // namespace
