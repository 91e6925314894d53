// Datatype catalogues and the compare-pair document of an out-of-sync file.
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "ReplyFixture.h"

namespace {

// The good type-info fixture must fill the catalogue with type numbers by name, the format of a
// named type, which formats carry a scale, and one conversion table per format.
TEST(MetaResultTypeInfoTest, GoodReplyFillsTheCatalogue)
{
    MetaResult reply = selected("type-info-good.xml", MetaResult::KindTypeInfo);
    QVConnectionDatatypes types;
    // ASSERT rather than EXPECT: the lookups below use at(), which throws for an absent name, so a
    // failed fill has to stop the test here.
    ASSERT_TRUE(reply.getConnectionDatatypes(types));
    EXPECT_EQ(3001, types.getDatatypeNumbers().at("VARCHAR2")) << "a missing typenum is looked up by name";
    EXPECT_EQ(3999, types.getDatatypeNumbers().at("MYNUM"));
    EXPECT_EQ(QVFormat::Number, types.getDatatypeFormat("MYNUM"));
    EXPECT_TRUE(types.getFormat(QVFormat::Number).hasScale());
    EXPECT_FALSE(types.getFormat(QVFormat::String).hasScale());
    // Every format converts to itself with order 0 and a system mapping. SCOPED_TRACE names the
    // format in any failure message.
    for (QVFormat::Format f : {QVFormat::String, QVFormat::Number, QVFormat::Binary}) {
        SCOPED_TRACE(f);
        const QVConversion& conversion = types.getConversion(f);
        EXPECT_EQ(0, conversion.getOrder(f));
        EXPECT_TRUE(conversion.isSystemMapped(f));
    }
    const QVConversion& string = types.getConversion(QVFormat::String);
    // From String, Binary is ranked at order 2 and is not system mapped, unlike the identity
    // entries checked above.
    EXPECT_EQ(2, string.getOrder(QVFormat::Binary));
    EXPECT_FALSE(string.isSystemMapped(QVFormat::Binary));
    // The boolean argument alone changes the answer for the same target: true gives String and
    // false gives Binary.
    EXPECT_EQ(QVFormat::String, string.getConversionFormat(QVFormat::Binary, true));
    EXPECT_EQ(QVFormat::Binary, string.getConversionFormat(QVFormat::Binary, false));
}

TEST(MetaResultTypeInfoTest, FailedReplyLeavesTheCatalogueEmpty)
{
    // Each row pairs a fixture whose type-info the reader must refuse with the exact text the
    // refusal must log.
    const struct {
        const char* file;
        const char* logged;
    } table[] = {
        {"type-info-unknown-format.xml", "getConnectionDatatypes(). 'type-info/types[@name]', 'X' is unrecognized"},
        {"type-info-bad-third-format.xml",
         "getConnectionDatatypes(). 'type-info/formats/conversion[@order]' is missing"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.file);
        // A new capture for each row, set up before the reply is read and converted.
        LogCapture log;
        MetaResult reply = selected(row.file, MetaResult::KindTypeInfo);
        QVConnectionDatatypes types;
        EXPECT_FALSE(reply.getConnectionDatatypes(types));
        // A refused reply must leave the catalogue empty, not partly filled up to the bad entry.
        EXPECT_TRUE(types.isEmpty());
        EXPECT_TRUE(log.contains(row.logged)) << log.text();
    }
}

// Each inline document builds on the row before it until it breaks at a new point: no
// compare-pair, no host, a wrong host, no keycols, no omit, a bad precision, an unknown format,
// then unequal key counts. The error text must match character for character.
TEST(MetaResultComparePairTest, RefusedDocuments)
{
    const struct {
        const char* what;
        const char* text;
        const char* error;
    } table[] = {
        {"no compare-pair", "<IPC/>", "/compare-pair node missing"},
        {"no host", "<IPC><compare-pair><table-info/></compare-pair></IPC>", "table-info/@host attribute missing"},
        {"bad host", "<IPC><compare-pair><table-info host=\"left\"/></compare-pair></IPC>",
         "table-info/@host not source or target"},
        {"no keycols", "<IPC><compare-pair><table-info host=\"source\"/></compare-pair></IPC>",
         "/keycols node is missing"},
        {"no omit",
         "<IPC><compare-pair><table-info host=\"source\"><keycols><col name=\"K\"/></keycols></table-info>"
         "</compare-pair></IPC>",
         "/keycols/col/@omit attribute is missing"},
        {"bad precision",
         "<IPC><compare-pair><table-info host=\"source\"><keycols><col omit=\"false\" name=\"K\" precision=\"1x\"/>"
         "</keycols></table-info></compare-pair></IPC>",
         "/keycols/col[@precision=1x]: is not a decimal number"},
        {"unknown format",
         "<IPC><compare-pair><table-info host=\"source\"><keycols><col omit=\"false\" name=\"K\" comp-fmt=\"fancy\"/>"
         "</keycols></table-info></compare-pair></IPC>",
         "/keycols/col[@format=fancy]: format not recognized"},
        {"target shorter",
         "<IPC><compare-pair><table-info host=\"source\"><keycols><col omit=\"false\" name=\"A\"/>"
         "<col omit=\"false\" name=\"B\"/></keycols></table-info><table-info host=\"target\"><keycols>"
         "<col omit=\"false\" name=\"A\"/></keycols></table-info></compare-pair></IPC>",
         "/keycols/col count different between souce and target sides"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        // Fresh output lists and error for each row, so one row's leftovers cannot affect the
        // next.
        QVColumnPairs keys, compares, hashes;
        std::string error;
        EXPECT_FALSE(replyFromText(row.text).getComparePairColumns(keys, compares, hashes, error));
        EXPECT_EQ(row.error, error);
    }
}

// Refusals that need a whole fixture file: more target key columns than source ones, and two
// table-info elements with the same host.
TEST(MetaResultComparePairTest, FixtureDocuments)
{
    const struct {
        const char* file;
        const char* error;
    } table[] = {
        {"compare-pair-long-target-keys.xml", "/keycols has more target columns than source columns"},
        {"compare-pair-same-host.xml", "Multiple table-info nodes with same @host"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.file);
        QVColumnPairs keys, compares, hashes;
        std::string error;
        EXPECT_FALSE(replyFromFile(row.file).getComparePairColumns(keys, compares, hashes, error));
        EXPECT_EQ(row.error, error);
    }
}

TEST(MetaResultComparePairTest, OmittedColumnsAreNotCounted)
{
    QVColumnPairs keys, compares, hashes;
    // A placeholder in hashes and "stale" in error let the test see that a successful read empties
    // every list and clears the error.
    hashes.append(QVColumnPair());
    std::string error = "stale";
    ASSERT_TRUE(replyFromFile("compare-pair-omitted.xml").getComparePairColumns(keys, compares, hashes, error));
    EXPECT_EQ("", error);
    // Two compare pairs are expected. Per the test name, columns marked as omitted are not
    // counted.
    ASSERT_EQ(2u, compares.size());
    EXPECT_EQ(0u, hashes.size()) << "the lists are cleared first";
    EXPECT_EQ("s1", compares.at(0).getSrc().getName());
    EXPECT_EQ("t1", compares.at(0).getTarg().getName());
    // The target of the first pair carries the Number format with precision 10 and scale 2.
    EXPECT_EQ(QVFormat::Number, compares.at(0).getTarg().getFormat());
    EXPECT_EQ(10, compares.at(0).getTarg().getPrecision());
    EXPECT_EQ(2, compares.at(0).getTarg().getScale());
    EXPECT_EQ("s3", compares.at(1).getSrc().getName());
    // The second compared pair keeps the target's timezone text.
    EXPECT_EQ("UTC", compares.at(1).getTarg().getTimezone());
    // Key columns go into their own list: exactly one pair, sk against tk.
    ASSERT_EQ(1u, keys.size());
    EXPECT_EQ("sk", keys.at(0).getSrc().getName());
    EXPECT_EQ("tk", keys.at(0).getTarg().getName());
}

} // namespace
