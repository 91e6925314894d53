// The error list: names and descriptors of the code table, parameter texts and
// messages through glibc, the refusals, and the fault built from a list.
#include <gtest/gtest.h>

#include <string>

#include "app/korvessa2_0/service/errors/ErrorCodeNames.h"
#include "app/korvessa2_0/service/errors/SoapError.h"
#include "app/korvessa2_0/service/errors/SoapErrorExceptions.h"
#include "app/korvessa2_0/service/errors/SoapFault.h"
#include "soapH.h"

namespace {

// Collects an element's parameter values as strings in index order, so that a whole parameter list
// can be compared with one EXPECT_EQ.
std::vector<std::string> params(const ErrorElement& element)
{
    std::vector<std::string> texts;
    for (int i = 0; i < element.getParamCount(); ++i)
        texts.push_back(element.getParamValue(i));
    return texts;
}

} // namespace

TEST(SoapError, CodeNames)
{
    // Each pair is a code and its expected name, with nullptr where the code has none: 0, -1 and
    // 140 give no name, and neither does 233, one past the highest named code here.
    const std::pair<int, const char*> cases[] = {{1, "qv:ErrStillReferenced"},
                                                 {31, "qv:InternalError"},
                                                 {34, "qv:PhraseProfileGeneral"},
                                                 {232, "qv:ErrRunJobModifyFailed"},
                                                 {0, nullptr},
                                                 {140, nullptr},
                                                 {233, nullptr},
                                                 {-1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const char* name = errorCodeName(c.first);
        if (c.second)
            EXPECT_STREQ(name, c.second);
        else
            EXPECT_EQ(name, nullptr);
        // A code has a parameter descriptor exactly when it has a name, so both lookups must agree
        // on which codes exist.
        EXPECT_EQ(errorCodeParams(c.first) == nullptr, c.second == nullptr);
    }
}

TEST(SoapError, ParametersAndMessages)
{
    SoapError errors("qv:Test");
    // The three integers become decimal texts, and getMessage reports the message of the most
    // recently added error.
    errors.add(171, 12, 1, 3);
    EXPECT_EQ(params(errors.getElements().back()), (std::vector<std::string>{"12", "1", "3"}));
    EXPECT_STREQ(errors.getMessage(), "RunId (12, 1, 3) does not exist.");

    errors.add(6, "Authorization id", 0);
    EXPECT_EQ(params(errors.getElements().back()), (std::vector<std::string>{"Authorization id", "0"}));
    EXPECT_STREQ(errors.getMessage(), "Authorization id must be 0");
    // A string argument's parameter is typed xsd:string.
    EXPECT_STREQ(errors.getElements().back().getParamType(0), "xsd:string");

    errors.add(5);
    EXPECT_EQ(errors.getElements().back().getParamCount(), 0);
    EXPECT_STREQ(errors.getMessage(), "SOAP HEADER missing");
    // After codes 171, 6 and 5 are added, the fault code is still the name of code 171 and not the
    // "qv:Test" given to the constructor, while the message follows the last add.
    EXPECT_STREQ(errors.getFaultCode(), "qv:RunIDDoesNotExist") << "the first error names the fault";
}

TEST(SoapError, TestFaultCoversEveryParameterKind)
{
    static const char data[] = "test data test data test data test data";
    SoapError errors("qv:Admin");
    // The 22 arguments give 18 parameter texts, and p[9] and p[12] show a text cut to its first 10
    // characters, so some of the integers are not shown as parameters.
    errors.add(29, uint64_t(0x007A998877665544ULL), uint64_t(0x007A998877665544ULL), int32_t(0x123456),
               uint32_t(0x123456), 0x7123, 0x7123, 0x75, 0x75, data, 10, data, 10, data, 10, 10, data, data,
               static_cast<const void*>(nullptr), 123.456, 123.456, ptrdiff_t(10), size_t(100));
    std::vector<std::string> p = params(errors.getElements().back());
    ASSERT_EQ(p.size(), 18u);
    // The same 64-bit value shows as uppercase hex with no prefix or leading zeros, and as
    // decimal: 0x007A998877665544 is 34508758556497220.
    EXPECT_EQ(p[0], "7A998877665544");
    EXPECT_EQ(p[1], "34508758556497220");
    EXPECT_EQ(p[2], "1193046");
    EXPECT_EQ(p[4], "28963");
    EXPECT_EQ(p[6], "117d");
    EXPECT_EQ(p[7], "117u");
    EXPECT_EQ(p[9], "test data ");
    EXPECT_EQ(p[10], data);
    EXPECT_EQ(p[12], "test data ");
    // A null pointer shows as 16 zero hex digits, and 123.456 shows in exponent form as
    // 1.234560e+02.
    EXPECT_EQ(p[13], "0000000000000000");
    EXPECT_EQ(p[14], "1.234560e+02");
    EXPECT_EQ(p[16], "10");
    // size_t(100) shows as 64, its hex form, while ptrdiff_t(10) shows as decimal 10.
    EXPECT_EQ(p[17], "64");
    std::string message = errors.getMessage();
    // rfind with position 0 only matches at the start, so this checks that the message begins with
    // the given prefix.
    EXPECT_EQ(message.rfind("Test fault with parameters. int64: 0x7A998877665544, uint64: 34508758556497220", 0), 0u)
        << message;
    EXPECT_LE(message.size(), 199u);
}

TEST(SoapError, LongTextsAreCut)
{
    std::string text(1200, 'x');
    SoapError errors("qv:Test");
    // A 1200-character text is cut to 999 characters as a parameter, and the message built from it
    // is cut to 199.
    errors.add(170, text.c_str());
    EXPECT_EQ(std::string(errors.getElements().back().getParamValue(0)).size(), 999u);
    EXPECT_EQ(std::string(errors.getMessage()).size(), 199u);
}

TEST(SoapError, CodeWithoutDescriptorIsRefusedAndAddsNothing)
{
    SoapError errors("qv:Test");
    try {
        // Code 140 has no descriptor, so add throws SoapErrorNoSerializer and appends nothing,
        // which leaves the list empty.
        errors.add(140);
        FAIL() << "no exception";
    } catch (const SoapErrorNoSerializer& e) {
        EXPECT_STREQ(e.getMessage(), "No serializer for error code 140");
        EXPECT_STREQ(e.getName(), "SoapErrorNoSerializer");
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST(SoapError, FaultCarriesFirstCodeLastMessageAndTheWholeList)
{
    struct soap* soap = soap_new();
    SoapError errors("qv:Test");
    errors.add(2, "Connection", "c1");
    errors.add(31);
    // The fault takes its subcode from the first error (code 2) and its string from the last (code
    // 31), and carries every element in the qv__Fault detail.
    soapErrorToFault(errors, soap);
    ASSERT_NE(soap->fault, nullptr);
    EXPECT_STREQ(*soap_faultsubcode(soap), "qv:ErrObjDoesNotExist");
    EXPECT_STREQ(*soap_faultstring(soap), "Internal error.");
    ASSERT_NE(soap->fault->detail, nullptr);
    ASSERT_EQ(soap->fault->detail->__type, SOAP_TYPE_qv__Fault);
    const qv__Fault* fault = static_cast<const qv__Fault*>(soap->fault->detail->fault);
    ASSERT_EQ(fault->errors.__size, 2);
    EXPECT_EQ(fault->errors.__ptr[0].err_code, 2);
    ASSERT_EQ(fault->errors.__ptr[0].err_params.__size, 2);
    EXPECT_STREQ(fault->errors.__ptr[0].err_params.__ptr[1].param_value, "c1");
    EXPECT_EQ(fault->errors.__ptr[1].err_code, 31);
    // Frees the context's deserialized class instances, then its temporary data, then the context
    // itself, in the order gSOAP prescribes.
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
}
