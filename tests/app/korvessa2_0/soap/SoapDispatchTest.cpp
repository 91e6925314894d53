// The 82 operations: each request element "qv:<Op>" reaches the operation's
// implementation through the generated skeleton and is answered with
// "qv:<Op>Response", and the skeleton matches them in dispatch order.

#include "OperationCalls.h"
#include "app/korvessa2_0/soap/ServiceSoapMode.h"
#include "soapH.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each name is both the request element qv:<Op> and, with "Response" appended, the response
// element. The order must be exactly the order in which soap_serve_request tests tags, because
// SkeletonMatchesInDispatchOrder compares the two vectors element by element.
const std::vector<std::string> kOperations = {
    "SessionStart",
    "SessionStop",
    "MetaSessionStart",
    "MetaSessionStop",
    "CheckMgrConnection",
    "CheckDbConnection",
    "GetDbDatatypes",
    "ConnStart",
    "ConnStop",
    "ConnMetaListOpen",
    "ConnMetaListClose",
    "ConnMetaListNext",
    "ConnMetaWork",
    "Shutdown",
    "Admin",
    "ConnectionListOpen",
    "ConnectionListClose",
    "ConnectionListNext",
    "ConnectionCreate",
    "ConnectionDelete",
    "ConnectionUpdate",
    "ConnectionGet",
    "GroupListOpen",
    "GroupListClose",
    "GroupListNext",
    "GroupCreate",
    "GroupDelete",
    "GroupUpdate",
    "GroupGet",
    "ProfileListOpen",
    "ProfileListClose",
    "ProfileListNext",
    "ProfileCreate",
    "ProfileDelete",
    "ProfileUpdate",
    "ProfileGet",
    "JobListOpen",
    "JobListClose",
    "JobListNext",
    "JobCreate",
    "JobDelete",
    "JobUpdate",
    "JobGet",
    "ComparePairCreate",
    "ComparePairDeleteById",
    "ComparePairUpdateById",
    "ComparePairGetById",
    "ComparePairGetSystemMappingById",
    "ComparePairGetSystemMapping",
    "ComparePairValidate",
    "ComparePairValidateById",
    "Describe",
    "RunJobPrepare",
    "RunJobDescribe",
    "RunJobListOpen",
    "RunJobListClose",
    "RunJobListNext",
    "RunJobModify",
    "RunJob",
    "RunJobCancel",
    "RunJobRunning",
    "RunStatsOpen",
    "RunStatsClose",
    "RunStatsNext",
    "FinishedStatsGet",
    "FinishedStatsGetById",
    "FinishedStatsGenerateOOSXML",
    "PerformanceStatsGet",
    "UserPreferenceListOpen",
    "UserPreferenceListClose",
    "UserPreferenceListNext",
    "UserPreferenceCreate",
    "UserPreferenceDelete",
    "UserPreferenceUpdate",
    "UserPreferenceGet",
    "FavoriteListOpen",
    "FavoriteListClose",
    "FavoriteListNext",
    "FavoriteCreate",
    "FavoriteDelete",
    "FavoriteUpdate",
    "FavoriteGet",
};

// This envelope binds the service namespace to the prefix q rather than qv, so a match can only
// succeed through the namespace and not through the prefix text. The header's authorization
// handle, 11, is what the tests expect to come back in the response and in soap->header.
const char kEnvelopeStart[] = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                              " xmlns:q=\"http://korvessa.local/ws/2.0\"><SOAP-ENV:Header>"
                              "<q:authorization-handle>11</q:authorization-handle></SOAP-ENV:Header><SOAP-ENV:Body>";
// serve() places each request body between kEnvelopeStart and this closing text.
const char kEnvelopeEnd[] = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// status is the first non-zero gSOAP status along the receive chain, or the skeleton's result.
// output is everything the context wrote to its stream.
struct Served {
    int status;
    std::string output;
};

// Serves one request as the server's serve loop does, after its HTTP part.
Served serve(const std::string& body)
{
    // The context uses the server's mode so that reading and writing behave as they do in the
    // service. Local string streams stand in for the socket through is and os.
    struct soap* soap = soap_new1(kServiceSoapMode);
    std::istringstream in(kEnvelopeStart + body + kEnvelopeEnd);
    std::ostringstream out;
    soap->is = &in;
    soap->os = &out;
    // Each step runs only while the previous one returned SOAP_OK (0), so the first failure's
    // status is kept. If, for example, the header fails to parse, soap_serve_request never runs
    // and no operation is recorded.
    int status = soap_begin_recv(soap);
    if (!status)
        status = soap_envelope_begin_in(soap);
    if (!status)
        status = soap_recv_header(soap);
    if (!status)
        status = soap_body_begin_in(soap);
    if (!status)
        status = soap_serve_request(soap);
    // The stream pointers are cleared so the context holds no pointers to the local streams during
    // teardown.
    soap->is = nullptr;
    soap->os = nullptr;
    // gSOAP's teardown order: soap_destroy releases managed C++ objects, soap_end releases
    // temporary data, and soap_free releases the context itself.
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    return {status, out.str()};
}

TEST(SoapDispatch, EightyTwoOperations)
{
    // Pins the list's length, so an accidental addition or deletion fails here as well as in the
    // dispatch-order test.
    EXPECT_EQ(kOperations.size(), 82u);
}

TEST(SoapDispatch, EveryRequestReachesItsOperationAndIsAnswered)
{
    for (const std::string& op : kOperations) {
        // Recorded calls are cleared before each request. Otherwise a request that reached no
        // implementation would still report the previous operation's name.
        clearOperationCalls();
        // Any prefix bound to the service namespace; an empty request element.
        Served s = serve("<q:" + op + "/>");
        EXPECT_EQ(s.status, SOAP_OK) << op;
        EXPECT_EQ(lastOperationCall(), op);
        // The response uses the prefix qv even though the request used q, because output takes its
        // prefix from the service's namespace table.
        EXPECT_NE(s.output.find("<qv:" + op + "Response"), std::string::npos) << op;
        // The request's header travels back with the response.
        EXPECT_NE(s.output.find("<qv:authorization-handle>11<"), std::string::npos) << op;
    }
}

TEST(SoapDispatch, UnknownRequestIsNoMethod)
{
    clearOperationCalls();
    // An element in the service namespace whose name no dispatch test matches yields
    // SOAP_NO_METHOD.
    EXPECT_EQ(serve("<q:NoSuchOperation/>").status, SOAP_NO_METHOD);
    // The envelope declares no default namespace, so this unprefixed element cannot match
    // qv:SessionStart.
    EXPECT_EQ(serve("<SessionStart/>").status, SOAP_NO_METHOD); // not in the service namespace
    // This is checked once, after both requests, which shows that neither request reached an
    // implementation.
    EXPECT_EQ(lastOperationCall(), "");
}

TEST(SoapDispatch, MultiReferenceValuesOfAnyTypeAreServed)
{
    // A SOAP-encoded request whose independent elements carry ids and name
    // kinds that no message field carries (a response wrapper, an error
    // element, qv:Enumeration): the type-id lookup reads each as the type its
    // name or the reference to it gives, the reference is resolved, and the
    // request is answered.
    clearOperationCalls();
    // The password carries href="#p" and no text. Its value comes from the later q:v element with
    // id "p", typed xsd:string. The elements with ids r, e, n and a are never referenced, yet each
    // must still be parsed without failing the request.
    Served s = serve(R"(<q:SessionStart><q:password href="#p"/></q:SessionStart>)"
                     R"(<q:v id="p" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="xsd:string">)"
                     R"(secret</q:v><q:SessionStartResponse id="r"/>)"
                     R"(<q:v id="e" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
                     R"( xsi:type="q:ErrStillReferenced">q:ErrStillReferenced</q:v>)"
                     R"(<q:v id="n" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="q:Enumeration">)"
                     R"(q:x</q:v><q:v id="a" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
                     R"( xsi:type="q:ArrayOfName"><q:item>x</q:item></q:v>)");
    // The written output is streamed on failure, so a fault's text shows in the test log.
    EXPECT_EQ(s.status, SOAP_OK) << s.output;
    EXPECT_EQ(lastOperationCall(), "SessionStart");
    EXPECT_NE(s.output.find("<qv:SessionStartResponse"), std::string::npos);
    // A reference to an id that nothing carries is refused.
    EXPECT_EQ(serve("<q:SessionStart><q:password href=\"#none\"/></q:SessionStart>").status, SOAP_MISSING_ID);
}

TEST(SoapDispatch, SkeletonMatchesInDispatchOrder)
{
    // KORV_SOAP_GEN_DIR is a path defined by the build. The assertion prints it so that a missing
    // generated file points at the directory that was searched.
    std::ifstream file(KORV_SOAP_GEN_DIR "/soapServer.cpp");
    ASSERT_TRUE(file) << KORV_SOAP_GEN_DIR;
    std::stringstream text;
    text << file.rdbuf();
    std::string source = text.str();
    // This text must match the generator's formatting exactly, down to the space, the newline and
    // the brace. If that formatting changes, the ASSERT below stops the test.
    std::size_t start = source.find("soap_serve_request(struct soap *soap)\n{");
    ASSERT_NE(start, std::string::npos);
    // The function body is taken as ending at the first line that starts with "}". This relies on
    // no inner line of the body beginning at column 0 with a brace.
    std::string dispatch = source.substr(start, source.find("\n}", start) - start);
    std::vector<std::string> matched;
    // The regex captures the operation name from each tag comparison, and sregex_iterator yields
    // the matches in source order.
    const std::regex tag("soap_match_tag\\(soap, soap->tag, \"qv:(\\w+)\"\\)");
    for (auto it = std::sregex_iterator(dispatch.begin(), dispatch.end(), tag); it != std::sregex_iterator(); ++it)
        matched.push_back((*it)[1]);
    EXPECT_EQ(matched, kOperations);
}

TEST(SoapDispatch, RequestFieldsReachTheOperation)
{
    // SessionStart's password arrives at the implementation's argument.
    struct soap* soap = soap_new1(kServiceSoapMode);
    // The literal is split after "\xa9" because a hex escape consumes every following hex digit:
    // "\xa9cret" would swallow the "c". The two bytes C3 A9 are UTF-8 and must arrive unchanged.
    std::istringstream in(std::string(kEnvelopeStart) +
                          "<q:SessionStart><q:password>s\xc3\xa9"
                          "cret</q:password></q:SessionStart>" +
                          kEnvelopeEnd);
    soap->is = &in;
    // This is the same chain as in serve(), but each step is asserted and dispatch is skipped, so
    // the parsed request itself can be inspected.
    ASSERT_EQ(soap_begin_recv(soap), SOAP_OK);
    ASSERT_EQ(soap_envelope_begin_in(soap), SOAP_OK);
    ASSERT_EQ(soap_recv_header(soap), SOAP_OK);
    ASSERT_EQ(soap_body_begin_in(soap), SOAP_OK);
    struct qv__SessionStart request;
    // The request is defaulted first, so any field that the XML lacks is left zeroed or null
    // rather than holding garbage.
    soap_default_qv__SessionStart(soap, &request);
    // "qv:SessionStart" matches the body's q:SessionStart through the namespace, as dispatch does.
    ASSERT_NE(soap_get_qv__SessionStart(soap, &request, "qv:SessionStart", nullptr), nullptr);
    EXPECT_STREQ(request.password, "s\xc3\xa9"
                                   "cret");
    ASSERT_NE(soap->header, nullptr);
    EXPECT_EQ(soap->header->qv__authorization_handle, 11u);
    // The request header carries no metaSession-handle, so that field keeps its default of 0.
    EXPECT_EQ(soap->header->qv__metaSession_handle, 0u);
    // Only is was set, so only is needs detaching before teardown.
    soap->is = nullptr;
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
}

} // namespace
