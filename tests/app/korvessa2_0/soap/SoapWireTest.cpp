// Structures, arrays, numbers and date-times on the wire, through the generated
// readers and writers.

#include "WireRoundTrip.h"
#include "WireTestSupport.h"
#include "app/korvessa2_0/soap/ServiceSoapMode.h"
#include "soapH.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

WireResult roundTrip(const std::string &type, const std::string &xml,
                     const WireOptions &options = WireOptions()) {
  return wireRoundTrip(type, xml, options);
}

TEST(SoapWire, ChildrenInAnyOrderFirstKeptUnknownSkipped) {
  WireResult r = roundTrip(
      "",
      "<qv:RunId" + kNs + ">"
      "<qv:compare-pair-num>3</qv:compare-pair-num>"
      "<qv:unknown a=\"1\">text<qv:nested><qv:run-id>99</qv:run-id></qv:nested>more</qv:unknown>"
      "<qv:run-id>12</qv:run-id>"
      "<qv:run-id>13</qv:run-id>"
      "<qv:group-num>1</qv:group-num>"
      "</qv:RunId>");
  ASSERT_EQ(r.status, SOAP_OK);
  // Chosen by its element name; written back in declaration order.
  EXPECT_NE(r.xml.find("xsi:type=\"qv:RunId\""), std::string::npos);
  EXPECT_EQ(textOf(r.xml, "qv:run-id"), "12");
  EXPECT_EQ(textOf(r.xml, "qv:group-num"), "1");
  EXPECT_EQ(textOf(r.xml, "qv:compare-pair-num"), "3");
  EXPECT_LT(r.xml.find("qv:run-id"), r.xml.find("qv:group-num"));
  EXPECT_LT(r.xml.find("qv:group-num"), r.xml.find("qv:compare-pair-num"));
  EXPECT_EQ(r.xml.find("unknown"), std::string::npos);
}

TEST(SoapWire, StrictReadingRefusesMissingRequiredChild) {
  const std::string partial = "<qv:RunId" + kNs + "><qv:run-id>1</qv:run-id></qv:RunId>";
  EXPECT_EQ(roundTrip("qv:RunId", partial).status, SOAP_OK);
  WireOptions strict;
  strict.strict = true;
  EXPECT_EQ(roundTrip("qv:RunId", partial, strict).status, SOAP_OCCURS);
}

TEST(SoapWire, WrongXsiTypeOnChildFailsTheRead) {
  EXPECT_EQ(roundTrip("qv:RunId", "<qv:RunId" + kNs + "><qv:run-id xsi:type=\"qv:Error\">1</qv:run-id></qv:RunId>").status,
            SOAP_TYPE);
  EXPECT_EQ(roundTrip("qv:RunId", "<qv:RunId" + kNs + "><qv:run-id>12abc</qv:run-id></qv:RunId>").status,
            SOAP_TYPE);
}

TEST(SoapWire, LargestCountersPassUnchanged) {
  const std::string max = "18446744073709551615";
  WireResult r = roundTrip(
      "qv:RunningStats",
      "<qv:RunningStats" + kNs + " qv:num-rows-oos=\"" + max + "\" qv:compare-pairs-total=\"2147483647\""
      " qv:comparison-phase=\"qvComparisonPhaseSorting\">"
      "<qv:name>cp</qv:name></qv:RunningStats>");
  ASSERT_EQ(r.status, SOAP_OK);
  EXPECT_NE(r.xml.find("qv:num-rows-oos=\"" + max + "\""), std::string::npos) << r.xml;
  EXPECT_NE(r.xml.find("qv:compare-pairs-total=\"2147483647\""), std::string::npos);
  EXPECT_NE(r.xml.find("qv:comparison-phase=\"qvComparisonPhaseSorting\""), std::string::npos);
  // Attributes that were absent stay absent.
  EXPECT_EQ(r.xml.find("qv:rows-from-source"), std::string::npos);

  WireResult handle = roundTrip(
      "qv:RunJobPrepareResponse",
      "<qv:RunJobPrepareResponse" + kNs + "><qv:run-job-handle>" + max +
          "</qv:run-job-handle></qv:RunJobPrepareResponse>");
  ASSERT_EQ(handle.status, SOAP_OK);
  EXPECT_EQ(textOf(handle.xml, "qv:run-job-handle"), max);

  // A 32-bit attribute beyond its range is refused.
  EXPECT_EQ(roundTrip("qv:RunningStats",
                      "<qv:RunningStats" + kNs + " qv:compare-pairs-total=\"2147483648\"/>").status,
            SOAP_TYPE);
}

TEST(SoapWire, AttributesAreQualifiedAndWrittenFirst) {
  WireResult r = roundTrip(
      "qv:NameValuePair",
      "<qv:NameValuePair" + kNs + " qv:is-default=\"true\"><qv:value>x</qv:value>"
      "<qv:name>qvNameTypeSortUsing</qv:name></qv:NameValuePair>");
  ASSERT_EQ(r.status, SOAP_OK);
  EXPECT_NE(r.xml.find("qv:is-default=\"true\">"), std::string::npos) << r.xml;
  EXPECT_LT(r.xml.find("<qv:name"), r.xml.find("<qv:value"));
  EXPECT_EQ(textOf(r.xml, "qv:name"), "qvNameTypeSortUsing");
  EXPECT_EQ(roundTrip("qv:NameValuePair",
                      "<qv:NameValuePair" + kNs + " qv:is-default=\"yes\"/>").status,
            SOAP_TYPE);
}

TEST(SoapWire, NullTextsAreLeftOutEmptyTextsKept) {
  WireResult r = roundTrip("qv:Admin", "<qv:Admin" + kNs + "><qv:arg2></qv:arg2><qv:cmd>stop</qv:cmd></qv:Admin>");
  ASSERT_EQ(r.status, SOAP_OK);
  EXPECT_EQ(textOf(r.xml, "qv:cmd"), "stop");
  EXPECT_EQ(textOf(r.xml, "qv:arg2"), "");
  EXPECT_EQ(textOf(r.xml, "qv:arg1"), "<absent>");
  EXPECT_EQ(textOf(r.xml, "qv:arg3"), "<absent>");
  // A required text that is null is left out too (-z2).
  WireResult empty = roundTrip("qv:SessionStart", "<qv:SessionStart" + kNs + "/>");
  ASSERT_EQ(empty.status, SOAP_OK);
  EXPECT_EQ(textOf(empty.xml, "qv:password"), "<absent>");
}

TEST(SoapWire, ArrayItemsAreQvItemsAndAnyNameIsRead) {
  WireResult r = roundTrip(
      "qv:ArrayOfRunPair",
      "<qv:pairs" + kNs + "><a><qv:group-id>1</qv:group-id></a>"
      "<qv:item><qv:compare-pair-id>2</qv:compare-pair-id></qv:item></qv:pairs>");
  ASSERT_EQ(r.status, SOAP_OK);
  EXPECT_EQ(countOf(r.xml, "qv:item"), 2);
  EXPECT_NE(r.xml.find("<qv:item xsi:type=\"qv:RunPair\">"), std::string::npos);
}

TEST(SoapWire, TextsTravelAsUtf8Unchanged) {
  const std::string text = "Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80 & <x>";
  WireResult r = roundTrip("qv:ArrayOfName", "<qv:names" + kNs + "><qv:item>Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac "
                                             "\xf0\x9f\x98\x80 &amp; &lt;x&gt;</qv:item></qv:names>");
  ASSERT_EQ(r.status, SOAP_OK);
  EXPECT_EQ(textOf(r.xml, "qv:item"), "Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80 &amp; &lt;x&gt;");
}

// Reads one xsd:dateTime text with the generated reader.
tm readDateTime(const std::string &text, int &status) {
  struct soap *soap = soap_new1(kServiceSoapMode);
  std::istringstream in("<t" + kNs + ">" + text + "</t>");
  soap->is = &in;
  tm value{};
  status = soap_begin_recv(soap);
  if (!status) {
    if (soap_in_xsd__dateTime(soap, "t", &value, "xsd:dateTime")) status = soap_end_recv(soap);
    else status = soap->error;
  }
  soap->is = nullptr;
  soap_end(soap);
  soap_free(soap);
  return value;
}

TEST(SoapWire, DateTimeWithZoneOffsetReadsAsUtcFields) {
  struct Case {
    const char *text;
    int year, mon, mday, hour, min, sec;
  };
  const Case cases[] = {
      {"2026-03-04T10:30:15+02:00", 126, 2, 4, 8, 30, 15},
      {"2026-03-04T10:30:15.250-05:30", 126, 2, 4, 16, 0, 15},
      {"2026-03-04T10:30:15Z", 126, 2, 4, 10, 30, 15},
      {"20260304T103015Z", 126, 2, 4, 10, 30, 15},
      // An offset that crosses midnight carries into the next or previous day,
      // month and year.
      {"2026-12-31T23:30:00-01:00", 127, 0, 1, 0, 30, 0},
      {"2026-03-01T00:30:00+02:00", 126, 1, 28, 22, 30, 0},
      {"2024-03-01T00:30:00+02:00", 124, 1, 29, 22, 30, 0},
      {"2026-04-30T23:00:00-02:00", 126, 4, 1, 1, 0, 0},
  };
  for (const Case &c : cases) {
    int status = -1;
    tm t = readDateTime(c.text, status);
    ASSERT_EQ(status, SOAP_OK) << c.text;
    EXPECT_EQ(t.tm_year, c.year) << c.text;
    EXPECT_EQ(t.tm_mon, c.mon) << c.text;
    EXPECT_EQ(t.tm_mday, c.mday) << c.text;
    EXPECT_EQ(t.tm_hour, c.hour) << c.text;
    EXPECT_EQ(t.tm_min, c.min) << c.text;
    EXPECT_EQ(t.tm_sec, c.sec) << c.text;
  }
  int status = 0;
  readDateTime("2026-03-04T10:30:15 junk", status);
  EXPECT_EQ(status, SOAP_TYPE);
}

TEST(SoapWire, DateTimeIsWrittenAsUtcWithZ) {
  WireResult r = roundTrip("xsd:dateTime", "<qv:start-time" + kNs + ">2026-12-31T23:30:00-01:00</qv:start-time>");
  ASSERT_EQ(r.status, SOAP_OK);
  EXPECT_EQ(textOf(r.xml, "qv:start-time"), "2027-01-01T00:30:00Z");
  WireResult member = roundTrip(
      "qv:Favorite", "<qv:Favorite" + kNs + "><qv:creation-date>2026-01-02T03:04:05Z</qv:creation-date></qv:Favorite>");
  ASSERT_EQ(member.status, SOAP_OK);
  EXPECT_NE(member.xml.find("<qv:creation-date xsi:type=\"xsd:dateTime\">2026-01-02T03:04:05Z<"),
            std::string::npos);
}

}  // namespace
