// Structures, arrays, numbers and date-times on the wire, through the generated
// readers and writers.

#include "WireRoundTrip.h"
#include "WireTestSupport.h"
#include "app/korvessa2_0/soap/ServiceSoapMode.h"
#include "soapH.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Forwards to wireRoundTrip. An empty type lets soap_getelement choose the reader from the element
// itself. A type name is set as the xsi:type the reader sees, bound to the namespace table's
// namespace. The status is the context's error code, or SOAP_NO_DATA when nothing was read; xml
// holds what was written back and is empty on failure.
WireResult roundTrip(const std::string& type, const std::string& xml, const WireOptions& options = WireOptions())
{
    return wireRoundTrip(type, xml, options);
}

TEST(SoapWire, ChildrenInAnyOrderFirstKeptUnknownSkipped)
{
    // The type name is empty, so the RunId reader is chosen by the element name qv:RunId. The
    // input repeats run-id (12, then 13), lists the children out of declared order and adds a
    // foreign qv:unknown with text and a nested run-id of 99.
    WireResult r =
        roundTrip("", "<qv:RunId" + kNs +
                          ">"
                          "<qv:compare-pair-num>3</qv:compare-pair-num>"
                          "<qv:unknown a=\"1\">text<qv:nested><qv:run-id>99</qv:run-id></qv:nested>more</qv:unknown>"
                          "<qv:run-id>12</qv:run-id>"
                          "<qv:run-id>13</qv:run-id>"
                          "<qv:group-num>1</qv:group-num>"
                          "</qv:RunId>");
    ASSERT_EQ(r.status, SOAP_OK);
    // Chosen by its element name; written back in declaration order.
    EXPECT_NE(r.xml.find("xsi:type=\"qv:RunId\""), std::string::npos);
    // Of the two run-id children only the first, 12, survives; neither 13 nor the nested 99 is
    // taken.
    EXPECT_EQ(textOf(r.xml, "qv:run-id"), "12");
    EXPECT_EQ(textOf(r.xml, "qv:group-num"), "1");
    EXPECT_EQ(textOf(r.xml, "qv:compare-pair-num"), "3");
    // The written order is run-id, group-num, compare-pair-num, whatever order the input used.
    EXPECT_LT(r.xml.find("qv:run-id"), r.xml.find("qv:group-num"));
    EXPECT_LT(r.xml.find("qv:group-num"), r.xml.find("qv:compare-pair-num"));
    // The unknown element and all of its content are skipped, not written back.
    EXPECT_EQ(r.xml.find("unknown"), std::string::npos);
}

TEST(SoapWire, StrictReadingRefusesMissingRequiredChild)
{
    // Only run-id is present; group-num and compare-pair-num are missing.
    const std::string partial = "<qv:RunId" + kNs + "><qv:run-id>1</qv:run-id></qv:RunId>";
    EXPECT_EQ(roundTrip("qv:RunId", partial).status, SOAP_OK);
    WireOptions strict;
    strict.strict = true;
    // ServiceSoapContext sets SOAP_XML_STRICT when strict, which turns the missing required
    // children into SOAP_OCCURS; without it the same text reads with SOAP_OK.
    EXPECT_EQ(roundTrip("qv:RunId", partial, strict).status, SOAP_OCCURS);
    // A nil structure is taken as defaults, and refused when reading strictly.
    const std::string nil = "<qv:RunId" + kNs + " xsi:nil=\"true\"/>";
    EXPECT_EQ(roundTrip("qv:RunId", nil).status, SOAP_OK);
    EXPECT_EQ(roundTrip("qv:RunId", nil, strict).status, SOAP_NULL);
}

TEST(SoapWire, WrongXsiTypeOnChildFailsTheRead)
{
    // A child whose xsi:type names another type than its own fails the whole read with SOAP_TYPE,
    // and so does a number text with trailing characters such as 12abc.
    EXPECT_EQ(
        roundTrip("qv:RunId", "<qv:RunId" + kNs + "><qv:run-id xsi:type=\"qv:Error\">1</qv:run-id></qv:RunId>").status,
        SOAP_TYPE);
    EXPECT_EQ(roundTrip("qv:RunId", "<qv:RunId" + kNs + "><qv:run-id>12abc</qv:run-id></qv:RunId>").status, SOAP_TYPE);
}

// An empty (or blank) number or enumeration is refused as empty, not as a
// value of the wrong type, in both modes.
TEST(SoapWire, EmptyNumbersAndEnumerationsAreRefusedAsEmpty)
{
    // The cases cover an empty element text, a blank element text, an empty attribute for a number
    // and for an enumeration, and a top-level enumeration with no text in both open-close and
    // self-closed form.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"qv:RunId", "<qv:RunId" + kNs + "><qv:run-id></qv:run-id></qv:RunId>"},
        {"qv:RunId", "<qv:RunId" + kNs + "><qv:run-id> </qv:run-id></qv:RunId>"},
        {"qv:RunningStats", "<qv:RunningStats" + kNs + " qv:num-rows-oos=\"\"/>"},
        {"qv:RunningStats", "<qv:RunningStats" + kNs + " qv:comparison-phase=\"\"/>"},
        {"qv:RunStatus", "<qv:v" + kNs + "></qv:v>"},
        {"qv:ErrorCode", "<qv:v" + kNs + "/>"},
    };
    // Each case runs lax and then strict; the expected status is the same in both.
    for (bool strictly : {false, true}) {
        WireOptions options;
        options.strict = strictly;
        for (const auto& c : cases)
            EXPECT_EQ(roundTrip(c.first, c.second, options).status, SOAP_EMPTY) << c.second << " " << strictly;
    }
}

TEST(SoapWire, LargestCountersPassUnchanged)
{
    // 18446744073709551615 is 2^64-1, the largest 64-bit unsigned value; 2147483647 is the largest
    // 32-bit signed value, and 2147483648 below is one past it.
    const std::string max = "18446744073709551615";
    WireResult r = roundTrip("qv:RunningStats", "<qv:RunningStats" + kNs + " qv:num-rows-oos=\"" + max +
                                                    "\" qv:compare-pairs-total=\"2147483647\""
                                                    " qv:comparison-phase=\"qvComparisonPhaseSorting\">"
                                                    "<qv:name>cp</qv:name></qv:RunningStats>");
    ASSERT_EQ(r.status, SOAP_OK);
    EXPECT_NE(r.xml.find("qv:num-rows-oos=\"" + max + "\""), std::string::npos) << r.xml;
    EXPECT_NE(r.xml.find("qv:compare-pairs-total=\"2147483647\""), std::string::npos);
    EXPECT_NE(r.xml.find("qv:comparison-phase=\"qvComparisonPhaseSorting\""), std::string::npos);
    // Attributes that were absent stay absent.
    EXPECT_EQ(r.xml.find("qv:rows-from-source"), std::string::npos);

    // The same 64-bit maximum, carried here as element text rather than as an attribute.
    WireResult handle =
        roundTrip("qv:RunJobPrepareResponse", "<qv:RunJobPrepareResponse" + kNs + "><qv:run-job-handle>" + max +
                                                  "</qv:run-job-handle></qv:RunJobPrepareResponse>");
    ASSERT_EQ(handle.status, SOAP_OK);
    EXPECT_EQ(textOf(handle.xml, "qv:run-job-handle"), max);

    // A 32-bit attribute beyond its range is refused.
    EXPECT_EQ(
        roundTrip("qv:RunningStats", "<qv:RunningStats" + kNs + " qv:compare-pairs-total=\"2147483648\"/>").status,
        SOAP_TYPE);
}

TEST(SoapWire, AttributesAreQualifiedAndWrittenFirst)
{
    // The input gives the is-default attribute and places value before name.
    WireResult r = roundTrip("qv:NameValuePair", "<qv:NameValuePair" + kNs +
                                                     " qv:is-default=\"true\"><qv:value>x</qv:value>"
                                                     "<qv:name>qvNameTypeSortUsing</qv:name></qv:NameValuePair>");
    ASSERT_EQ(r.status, SOAP_OK);
    // The qualified attribute sits on the start tag, so its text runs straight into the closing
    // '>'.
    EXPECT_NE(r.xml.find("qv:is-default=\"true\">"), std::string::npos) << r.xml;
    // Children are written in declaration order, name before value.
    EXPECT_LT(r.xml.find("<qv:name"), r.xml.find("<qv:value"));
    EXPECT_EQ(textOf(r.xml, "qv:name"), "qvNameTypeSortUsing");
    // Only boolean spellings are accepted; "yes" is refused with SOAP_TYPE.
    EXPECT_EQ(roundTrip("qv:NameValuePair", "<qv:NameValuePair" + kNs + " qv:is-default=\"yes\"/>").status, SOAP_TYPE);
}

TEST(SoapWire, NullTextsAreLeftOutEmptyTextsKept)
{
    // arg2 is present but empty, cmd has text, and arg1 and arg3 never appear.
    WireResult r = roundTrip("qv:Admin", "<qv:Admin" + kNs + "><qv:arg2></qv:arg2><qv:cmd>stop</qv:cmd></qv:Admin>");
    ASSERT_EQ(r.status, SOAP_OK);
    EXPECT_EQ(textOf(r.xml, "qv:cmd"), "stop");
    // The empty element reads as an empty text and is written back, while the texts that never
    // appeared produce no element.
    EXPECT_EQ(textOf(r.xml, "qv:arg2"), "");
    EXPECT_EQ(textOf(r.xml, "qv:arg1"), "<absent>");
    EXPECT_EQ(textOf(r.xml, "qv:arg3"), "<absent>");
    // A required text that is null is left out too (-z2).
    WireResult empty = roundTrip("qv:SessionStart", "<qv:SessionStart" + kNs + "/>");
    ASSERT_EQ(empty.status, SOAP_OK);
    // The read succeeds with no children at all, and password is not written even as an empty
    // element.
    EXPECT_EQ(textOf(empty.xml, "qv:password"), "<absent>");
}

TEST(SoapWire, ArrayItemsAreQvItemsAndAnyNameIsRead)
{
    // Array items are read by position under any element name: the first is <a>, the second
    // qv:item. Both are written back as qv:item elements typed qv:RunPair.
    WireResult r =
        roundTrip("qv:ArrayOfRunPair", "<qv:pairs" + kNs +
                                           "><a><qv:group-id>1</qv:group-id></a>"
                                           "<qv:item><qv:compare-pair-id>2</qv:compare-pair-id></qv:item></qv:pairs>");
    ASSERT_EQ(r.status, SOAP_OK);
    EXPECT_EQ(countOf(r.xml, "qv:item"), 2);
    EXPECT_NE(r.xml.find("<qv:item xsi:type=\"qv:RunPair\">"), std::string::npos);
}

TEST(SoapWire, TextsTravelAsUtf8Unchanged)
{
    // The multi-byte UTF-8 sequences pass byte for byte. The entities &amp; &lt; &gt; are read as
    // characters and escaped again when written.
    const std::string text = "Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80 & <x>";
    WireResult r = roundTrip("qv:ArrayOfName", "<qv:names" + kNs +
                                                   "><qv:item>Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac "
                                                   "\xf0\x9f\x98\x80 &amp; &lt;x&gt;</qv:item></qv:names>");
    ASSERT_EQ(r.status, SOAP_OK);
    EXPECT_EQ(textOf(r.xml, "qv:item"), "Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80 &amp; &lt;x&gt;");
}

// Reads one xsd:dateTime text with the generated reader.
tm readDateTime(const std::string& text, int& status)
{
    // A bare context of its own rather than a ServiceSoapContext, so it is released here with
    // soap_end and soap_free.
    struct soap* soap = soap_new1(kServiceSoapMode);
    std::istringstream in("<t" + kNs + ">" + text + "</t>");
    soap->is = &in;
    tm value{};
    status = soap_begin_recv(soap);
    // status keeps soap_begin_recv's error when that fails. Otherwise it becomes soap->error when
    // the reader returns null, or soap_end_recv's result when the reader succeeds.
    if (!status) {
        if (soap_in_xsd__dateTime(soap, "t", &value, "xsd:dateTime"))
            status = soap_end_recv(soap);
        else
            status = soap->error;
    }
    // The stream is local to this function, so the context is detached from it before the context
    // is freed.
    soap->is = nullptr;
    soap_end(soap);
    soap_free(soap);
    // The fields are returned even on failure; callers must check status before using them.
    return value;
}

TEST(SoapWire, DateTimeWithZoneOffsetReadsAsUtcFields)
{
    struct Case {
        const char* text;
        int year, mon, mday, hour, min, sec;
    };
    // tm_year counts from 1900 and tm_mon from 0: 2026 becomes 126 and March becomes 2. The offset
    // is subtracted: 10:30+02:00 gives 08:30, and 10:30-05:30 gives 16:00, with the .250 fraction
    // leaving tm_sec at 15. 2026-12-31T23:30-01:00 becomes 2027-01-01 00:30, that is 127, 0, 1.
    // 2026-03-01T00:30+02:00 falls back to February 28, while leap year 2024 gives the 29th.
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
    for (const Case& c : cases) {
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
    // Trailing text after a valid date-time makes the read fail with SOAP_TYPE.
    int status = 0;
    readDateTime("2026-03-04T10:30:15 junk", status);
    EXPECT_EQ(status, SOAP_TYPE);
}

TEST(SoapWire, DateTimeIsWrittenAsUtcWithZ)
{
    // The -01:00 offset is applied on reading, and the value is written back in UTC with Z,
    // crossing into 2027-01-01T00:30:00Z.
    WireResult r = roundTrip("xsd:dateTime", "<qv:start-time" + kNs + ">2026-12-31T23:30:00-01:00</qv:start-time>");
    ASSERT_EQ(r.status, SOAP_OK);
    EXPECT_EQ(textOf(r.xml, "qv:start-time"), "2027-01-01T00:30:00Z");
    // As a member of qv:Favorite, the date-time child carries its own xsi:type xsd:dateTime.
    WireResult member =
        roundTrip("qv:Favorite",
                  "<qv:Favorite" + kNs + "><qv:creation-date>2026-01-02T03:04:05Z</qv:creation-date></qv:Favorite>");
    ASSERT_EQ(member.status, SOAP_OK);
    EXPECT_NE(member.xml.find("<qv:creation-date xsi:type=\"xsd:dateTime\">2026-01-02T03:04:05Z<"), std::string::npos);
}

TEST(SoapWire, RunningStatsCountersAreAllWrittenAsAttributes)
{
    // The counters of running statistics in their declared order (deletes,
    // inserts, updates before the confirm step; inserts, deletes, updates after
    // it). On the wire attributes come before the children; their order among
    // themselves is the runtime's.
    const std::vector<std::string> attributes = {"compare-pairs-total",
                                                 "compare-pairs-pending",
                                                 "compare-pairs-running",
                                                 "compare-pairs-with-errors",
                                                 "compare-pairs-with-oos",
                                                 "compare-pairs-with-no-oos",
                                                 "compare-pairs-cancelled",
                                                 "num-comparisons-executed",
                                                 "num-rows-oos",
                                                 "comparison-phase",
                                                 "rows-from-source",
                                                 "rows-from-target",
                                                 "rows-into-source-sort",
                                                 "rows-into-target-sort",
                                                 "bytes-from-source",
                                                 "bytes-from-target",
                                                 "bytes-into-source-sort",
                                                 "bytes-into-target-sort",
                                                 "deletes-OOS-before-COOS",
                                                 "inserts-OOS-before-COOS",
                                                 "updates-OOS-before-COOS",
                                                 "deletes-OOS-before-COOS-in-bytes",
                                                 "inserts-OOS-before-COOS-in-bytes",
                                                 "updates-OOS-before-COOS-in-bytes",
                                                 "inserts-OOS",
                                                 "deletes-OOS",
                                                 "updates-OOS",
                                                 "inserts-OOS-in-bytes",
                                                 "deletes-OOS-in-bytes",
                                                 "updates-OOS-in-bytes",
                                                 "inserts-insync-after-in-flight",
                                                 "deletes-insync-after-in-flight",
                                                 "updates-insync-after-in-flight",
                                                 "inserts-insync-after-in-flight-in-bytes",
                                                 "deletes-insync-after-in-flight-in-bytes",
                                                 "updates-insync-after-in-flight-in-bytes",
                                                 "updates-still-changing",
                                                 "updates-still-changing-in-bytes",
                                                 "insync-before-OOS",
                                                 "insync-before-OOS-in-bytes"};
    // Keeps the list in step with the expected count of 40 names.
    ASSERT_EQ(attributes.size(), 40u);
    std::string input = "<qv:RunningStats" + kNs;
    for (const std::string& a : attributes) {
        // comparison-phase is an enumeration, so it takes an enumerator name; every other
        // attribute takes 1.
        std::string value = a == "comparison-phase" ? "qvComparisonPhaseFinished" : "1";
        input += " qv:" + a + "=\"" + value + "\"";
    }
    input += "><qv:name>job</qv:name></qv:RunningStats>";
    WireResult r = roundTrip("qv:RunningStats", input);
    ASSERT_EQ(r.status, SOAP_OK);
    for (const std::string& a : attributes) {
        std::size_t at = r.xml.find(" qv:" + a + "=");
        ASSERT_NE(at, std::string::npos) << a;
        // Each attribute must be found before the start of the qv:run-id child in the written
        // text.
        EXPECT_LT(at, r.xml.find("<qv:run-id")) << a;
    }
}

TEST(SoapWire, RunningStatsMembersInDeclaredOrder)
{
    // offsetof gives each member's byte offset in the generated struct. Strictly rising offsets
    // show the members are declared in this order, ending with error.
    const std::vector<std::size_t> offsets = {
        offsetof(qv__RunningStats, deletes_OOS_before_COOS),
        offsetof(qv__RunningStats, inserts_OOS_before_COOS),
        offsetof(qv__RunningStats, updates_OOS_before_COOS),
        offsetof(qv__RunningStats, inserts_OOS),
        offsetof(qv__RunningStats, deletes_OOS),
        offsetof(qv__RunningStats, updates_OOS),
        offsetof(qv__RunningStats, insync_before_OOS_in_bytes),
        offsetof(qv__RunningStats, error),
    };
    for (std::size_t i = 1; i < offsets.size(); ++i)
        EXPECT_LT(offsets[i - 1], offsets[i]) << i;
}

// The server writes each response twice, once to count its length and once to
// send it: both passes give the same bytes.
TEST(SoapWire, WritingTwiceGivesTheSameBytes)
{
    struct soap* soap = soap_new1(kServiceSoapMode);
    qv__RunningStats stats;
    // The members not set below keep the defaults that soap_default_qv__RunningStats gives them.
    soap_default_qv__RunningStats(soap, &stats);
    int total = 4, pending = 1;
    // 2^64-1, checked below to survive both passes unchanged.
    ULONG64 rows = 18446744073709551615ULL;
    stats.compare_pairs_total = &total;
    stats.compare_pairs_pending = &pending;
    stats.num_rows_oos = &rows;
    stats.name = const_cast<char*>("job");
    std::string written[2];
    // Both passes use the same context with fresh streams, so any state left behind by the first
    // pass would show up as a difference between the two texts.
    for (std::string& text : written) {
        std::ostringstream out;
        soap->os = &out;
        // The structure is serialized again before each pass, as a fresh marking before writing.
        soap_serialize_qv__RunningStats(soap, &stats);
        ASSERT_EQ(soap_begin_send(soap), SOAP_OK);
        ASSERT_EQ(soap_put_qv__RunningStats(soap, &stats, "qv:RunningStats", ""), SOAP_OK);
        ASSERT_EQ(soap_end_send(soap), SOAP_OK);
        text = out.str();
    }
    soap->os = nullptr;
    EXPECT_EQ(written[0], written[1]);
    EXPECT_NE(written[0].find("qv:num-rows-oos=\"18446744073709551615\""), std::string::npos);
    // This context was made with soap_new1, not ServiceSoapContext, so it is released by hand.
    soap_end(soap);
    soap_free(soap);
}

} // namespace
