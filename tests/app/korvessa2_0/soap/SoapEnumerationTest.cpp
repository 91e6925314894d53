// Enumerations on the wire: every name of the seventeen small enumerations
// reads and writes back unchanged, a value without a name travels as its
// decimal number, and gSOAP 2.8 refuses what it cannot take.

#include "WireRoundTrip.h"
#include "WireTestSupport.h"
#include "app/korvessa2_0/soap/ErrorCodeTable.h"
#include "app/korvessa2_0/soap/NameTypeTable.h"
#include "soapH.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// type is the xsi:type name passed to wireRoundTrip. Each pair holds a numeric value and the exact
// wire name expected for it.
struct EnumCase {
    const char* type;
    std::vector<std::pair<int, const char*>> values; // in the order of the code map
};

// The flag enumerations (RunningStatsType, RunFlags, CPGetFlags) use powers of two, plus combined
// names. For example, qvRunFlagAll is 15 = 1|2|4|8 and excludes 16, while qvCPGetFlagFull is
// 2147483647, which is 2^31-1.
const std::vector<EnumCase> kEnums = {
    {"qv:FinishedStatsSelectorType",
     {{0, "FinishedStatsSelectorTypeRange"},
      {1, "FinishedStatsSelectorTypeCount"},
      {2, "FinishedStatsSelectorTypeRunId"}}},
    {"qv:FinishedStatsView",
     {{0, "FinishedStatsViewJobs"}, {1, "FinishedStatsViewGroups"}, {2, "FinishedStatsViewComparePairs"}}},
    {"qv:FinishedStatus",
     {{0, "qvFinishedStatusCompletedInSync"},
      {1, "qvFinishedStatusCompletedWithOOS"},
      {2, "qvFinishedStatusCompletedWithErrors"},
      {3, "qvFinishedStatusCancelled"}}},
    {"qv:FinishedStatsType",
     {{0, "qvFinishedStatsJob"}, {1, "qvFinishedStatsGroup"}, {2, "qvFinishedStatsComparePair"}}},
    {"qv:CompareStatus",
     {{0, "qvCompareStatusNoOOS"},
      {1, "qvCompareStatusOOS"},
      {2, "qvCompareStatusErrors"},
      {3, "qvCompareStatusCancelled"},
      {4, "qvCompareStatusCancelling"},
      {5, "qvCompareStatusNotProcessed"},
      {6, "qvCompareStatusRunning"}}},
    {"qv:RunStatus",
     {{0, "qvRunStatusScheduled"},
      {1, "qvRunStatusCancelled"},
      {2, "qvRunStatusCancelling"},
      {3, "qvRunStatusRunning"},
      {4, "qvRunStatusFinished"}}},
    {"qv:ComparisonPhase",
     {{0, "qvComparisonPhaseUnknown"},
      {1, "qvComparisonPhaseInitializing"},
      {2, "qvComparisonPhaseInitialCompare"},
      {3, "qvComparisonPhaseInitialCompareConfirmOOS"},
      {4, "qvComparisonPhaseConfirmOOS"},
      {5, "qvComparisonPhaseSorting"},
      {6, "qvComparisonPhaseFinished"}}},
    {"qv:RunningStatsType",
     {{1, "qvRunningStatsAllJobs"},
      {2, "qvRunningStatsJob"},
      {4, "qvRunningStatsGroup"},
      {8, "qvRunningStatsComparePair"}}},
    {"qv:RunFlags",
     {{15, "qvRunFlagAll"},
      {1, "qvRunFlagFailed"},
      {2, "qvRunFlagCancelled"},
      {4, "qvRunFlagNoOOS"},
      {8, "qvRunFlagWithOOS"},
      {16, "qvRunFlagRunPairs"}}},
    {"qv:DescriptionType",
     {{0, "qvProfiles"},
      {1, "qvConnectionSettings"},
      {2, "qvExpandDDLSettings"},
      {3, "qvUserPreferences"},
      {4, "qvRunOptions"}}},
    {"qv:ValidationStatusStatus",
     {{0, "qvValidationStatusOK"},
      {1, "qvValidationStatusKeysFailed"},
      {2, "qvValidationStatusColsFailed"},
      {3, "qvValidationStatusMappingFailed"},
      {4, "qvValidationStatusRemoteSchema"}}},
    {"qv:CPGetFlags",
     {{2147483647, "qvCPGetFlagFull"},
      {1, "qvCPGetFlagLite"},
      {2, "qvCPGetFlagPkeyInfo"},
      {4, "qvCPGetFlagColsInfo"},
      {8, "qvCPGetFlagSystemUserOmitted"},
      {16, "qvCPGetFlagSrcAuxInfo"},
      {32, "qvCPGetFlagTargAuxInfo"},
      {64, "qvCPGetFlagSrcPartition"},
      {128, "qvCPGetFlagTargPartition"}}},
    {"qv:ComparisonStatus",
     {{0, "qvComparisonStatusInSync"},
      {1, "qvComparisonStatusOOS"},
      {2, "qvComparisonStatusFailed"},
      {3, "qvComparisonStatusCancelled"},
      {4, "qvComparisonStatusUnprocessed"}}},
    {"qv:CPStatus",
     {{0, "qvCPStatusMIN"},
      {1, "qvCPStatusNeverValidated"},
      {2, "qvCPStatusValidated"},
      {3, "qvCPStatusDesignTimeValidationFailed"},
      {4, "qvCPStatusRunTimeValidationFailed"},
      {5, "qvCPStatusMAX"}}},
    {"qv:MappingMethod",
     {{0, "qvMappingMethodMIN"}, {1, "qvMappingMethodHash"}, {2, "qvMappingMethodLiteral"}, {3, "qvMappingMethodMAX"}}},
    {"qv:ComparisonFormatType",
     {{0, "qvComparisonFormatUnknown"},
      {1, "qvComparisonFormatString"},
      {2, "qvComparisonFormatStringEn"},
      {3, "qvComparisonFormatBinary"},
      {4, "qvComparisonFormatTimeStamp"},
      {5, "qvComparisonFormatTimeStampTZ"},
      {6, "qvComparisonFormatDate"},
      {7, "qvComparisonFormatTime"},
      {8, "qvComparisonFormatDateTime"},
      {9, "qvComparisonFormatSmallDateTime"},
      {10, "qvComparisonFormatClob"},
      {11, "qvComparisonFormatBlob"},
      {12, "qvComparisonFormatFloat"},
      {13, "qvComparisonFormatDecFloat"},
      {14, "qvComparisonFormatInterval"},
      {15, "qvComparisonFormatNumber"}}},
    {"qv:MetaLookupTypes",
     {{0, "qvMetaLookupTypeMIN"},
      {1, "qvMetaLookupTypeCatalogs"},
      {2, "qvMetaLookupTypeSchemas"},
      {3, "qvMetaLookupTypeTables"},
      {4, "qvMetaLookupTypeColumns"},
      {5, "qvMetaLookupTypeIndexes"},
      {6, "qvMetaLookupTypeMAX"}}},
};

WireResult readEnum(const std::string& type, const std::string& text, const WireOptions& options = WireOptions())
{
    // The text is wrapped in a qv:v element carrying the namespace declarations from kNs, then
    // read as the given type and written back. Non-strict mode is used unless options say
    // otherwise.
    return wireRoundTrip(type, "<qv:v" + kNs + ">" + text + "</qv:v>", options);
}

TEST(SoapEnumeration, EveryNameReadsAndWritesBack)
{
    for (const EnumCase& e : kEnums) {
        for (const auto& value : e.values) {
            // Every name must read successfully, come back as the identical text, and carry the
            // enumeration's own xsi:type on output.
            WireResult r = readEnum(e.type, value.second);
            ASSERT_EQ(r.status, SOAP_OK) << e.type << " " << value.second;
            EXPECT_EQ(textOf(r.xml, "qv:v"), value.second) << e.type;
            EXPECT_NE(r.xml.find(std::string("xsi:type=\"") + e.type + "\""), std::string::npos);
        }
    }
}

TEST(SoapEnumeration, DecimalNumbersReadAsTheirValue)
{
    // A number that names a value reads as that value and is written by name.
    EXPECT_EQ(textOf(readEnum("qv:RunFlags", "15").xml, "qv:v"), "qvRunFlagAll");
    EXPECT_EQ(textOf(readEnum("qv:CPGetFlags", "2147483647").xml, "qv:v"), "qvCPGetFlagFull");
    // Whitespace around the number is accepted, and 4 is written as its name.
    EXPECT_EQ(textOf(readEnum("qv:RunStatus", " 4 ").xml, "qv:v"), "qvRunStatusFinished");
}

TEST(SoapEnumeration, UnnamedValuesInRangeTravelAsDecimalNumbers)
{
    // Each of these values has no name in its enumeration, so it reads successfully and is written
    // back as the same decimal text. For example, RunFlags 3 is 1|2, which has no single name.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"qv:RunFlags", "3"},     {"qv:RunningStatsType", "0"}, {"qv:CPGetFlags", "3"},
        {"qv:ErrorCode", "140"},  {"qv:ErrorCode", "141"},      {"qv:ErrorCode", "142"},
        {"qv:NameTypes", "1707"}, {"qv:NameTypes", "8"},        {"qv:NameTypes", "1459"},
    };
    for (const auto& c : cases) {
        WireResult r = readEnum(c.first, c.second);
        ASSERT_EQ(r.status, SOAP_OK) << c.first << " " << c.second;
        EXPECT_EQ(textOf(r.xml, "qv:v"), c.second) << c.first;
    }
}

TEST(SoapEnumeration, StricterReadingOfGsoap28IsKept)
{
    // Out-of-range numbers, negative numbers, other letter case, prefixes and
    // trailing characters are all refused, in both modes (qv:ErrorCode
    // numbers out of range excepted: SoapPointerTest reads them outside strict
    // mode).
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"qv:RunStatus", "7"},
        {"qv:RunStatus", "-1"},
        {"qv:RunStatus", "qvrunstatusrunning"},
        {"qv:RunStatus", "0x4"},
        {"qv:ErrorCode", "0x4"},
        {"qv:ErrorCode", "qv:ErrStillReferenced"},
        {"qv:ErrorCode", "qvErrStillReferencedX"},
        {"qv:NameTypes", "1807"},
    };
    for (const auto& c : cases) {
        // Each case is checked twice: once in the default mode and once with strict set.
        EXPECT_EQ(readEnum(c.first, c.second).status, SOAP_TYPE) << c.first << " " << c.second;
        WireOptions strict;
        strict.strict = true;
        EXPECT_EQ(readEnum(c.first, c.second, strict).status, SOAP_TYPE) << c.first << " " << c.second;
    }
}

TEST(SoapEnumeration, ErrorCodeBoundsAndSharedZero)
{
    // qvNoError and qvErrMIN share the value 0. Reading either name, or "0", writes back as
    // qvErrMIN.
    EXPECT_EQ(textOf(readEnum("qv:ErrorCode", "qvNoError").xml, "qv:v"), "qvErrMIN");
    EXPECT_EQ(textOf(readEnum("qv:ErrorCode", "0").xml, "qv:v"), "qvErrMIN");
    // 233 is the upper bound and is written by the name qvErrMAX.
    EXPECT_EQ(textOf(readEnum("qv:ErrorCode", "233").xml, "qv:v"), "qvErrMAX");
    EXPECT_EQ(textOf(readEnum("qv:NameTypes", "qvNameTypeKorvAgtRHSBufSize").xml, "qv:v"),
              "qvNameTypeKorvAgtRHSBufSize");
}

// The generated enumerations agree with the tables they are made from, value by
// value, in both directions.
TEST(SoapEnumeration, GeneratedErrorCodeMatchesTable)
{
    // A plain context is enough here, because only the string conversion functions are called.
    struct soap* soap = soap_new();
    for (int code = kErrorCodeMin; code <= kErrorCodeMax; ++code) {
        const ErrorCodeEntry* e = findErrorCodeEntry(code);
        // The expected text is the table entry's name with "qv" prepended. Without an entry, 0 and
        // 233 take their bound names and any other code takes its decimal form, for example "140".
        std::string expected = e             ? std::string("qv") + e->name
                               : code == 0   ? "qvErrMIN"
                               : code == 233 ? "qvErrMAX"
                                             : std::to_string(code);
        EXPECT_EQ(soap_qv__ErrorCode2s(soap, static_cast<qv__ErrorCode>(code)), expected);
        // back is preset to qvErrMAX, so a parse that left it untouched shows as a mismatch for
        // every code except 233.
        qv__ErrorCode back = qvErrMAX;
        ASSERT_EQ(soap_s2qv__ErrorCode(soap, expected.c_str(), &back), SOAP_OK) << expected;
        EXPECT_EQ(back, code);
    }
    soap_free(soap);
}

TEST(SoapEnumeration, GeneratedNameTypesMatchTable)
{
    struct soap* soap = soap_new();
    // Every id from 0 through kNameTypeMax is walked. Unlike error codes, table names are used as
    // they stand, without a prefix.
    for (int id = 0; id <= kNameTypeMax; ++id) {
        const NameTypeEntry* e = findNameTypeEntry(id);
        std::string expected = e ? e->name : std::to_string(id);
        EXPECT_EQ(soap_qv__NameTypes2s(soap, static_cast<qv__NameTypes>(id)), expected);
        // The preset value makes an untouched result differ from most ids, so a missed write shows
        // as a failure.
        qv__NameTypes back = qvNameTypeNotUsed;
        ASSERT_EQ(soap_s2qv__NameTypes(soap, expected.c_str(), &back), SOAP_OK) << expected;
        EXPECT_EQ(back, id);
    }
    soap_free(soap);
}

} // namespace
