// Conversion rules and the datatype catalogue of one agent manager: lookups,
// the first-value rule of conversions, empty answers, and the dump's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "app/korvessa2_0/defs/format/QVConnectionDatatypes.h"
#include "app/korvessa2_0/defs/format/QVConversion.h"

namespace {

using F = QVFormat;

// The messages of the logged entries, without their time, kind and code.
std::vector<std::string> loggedMessages(const std::string& text)
{
    // Each entry starts with a 44-character header: a 19-character time, a 16-character kind and a
    // 6-character code, each followed by one space.
    const size_t kHeader = 19 + 1 + 16 + 1 + 6 + 1;
    std::vector<std::string> messages;
    size_t at = 0;
    // Only text after a newline is taken, so whatever comes before the first newline is skipped.
    // An entry shorter than the header is dropped, and the last entry runs to the end of the text.
    while ((at = text.find('\n', at)) != std::string::npos) {
        size_t next = text.find('\n', at + 1);
        std::string entry = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (entry.size() >= kHeader)
            messages.push_back(entry.substr(kHeader));
        at = next;
    }
    return messages;
}

TEST(QVConversionTest, LookupsOfListedAndUnlistedTargets)
{
    // Rules for converting from String, with Number as the only listed target.
    QVConversion rules(F::String);
    rules.addTarget(F::Number);
    rules.setSystemFormat(F::Number, F::String);
    rules.setOrder(F::Number, 3);
    rules.setSystemMapped(F::Number, true);

    // Passing false gives the system format. Passing true gives the key format, which was never
    // set here and so reads None.
    EXPECT_EQ(rules.getConversionFormat(F::Number, false), F::String);
    EXPECT_EQ(rules.getConversionFormat(F::Number, true), F::None);
    EXPECT_TRUE(rules.canConvertTo(F::Number));
    EXPECT_TRUE(rules.isSystemMapped(F::Number));
    EXPECT_EQ(rules.getOrder(F::Number), 3);

    // An unlisted target cannot be converted to and is not system mapped. Its order is 999999 and
    // it has no format.
    EXPECT_FALSE(rules.canConvertTo(F::Float));
    EXPECT_FALSE(rules.isSystemMapped(F::Float));
    EXPECT_EQ(rules.getOrder(F::Float), 999999);
    EXPECT_EQ(rules.getConversionFormat(F::Float, false), F::None);
}

TEST(QVConnectionDatatypesTest, SecondConversionOfOnePairChangesNothing)
{
    QVConnectionDatatypes catalogue;
    // The second addConversion for the pair String to Number is ignored. The formats, order 2, the
    // system-mapped flag and the single target all come from the first call.
    catalogue.addConversion(F::String, F::Number, F::String, F::Number, 2, true);
    catalogue.addConversion(F::String, F::Number, F::Float, F::DecFloat, 9, false);
    const QVConversion& rules = catalogue.getConversion(F::String);
    EXPECT_EQ(rules.getConversionFormat(F::Number, false), F::String);
    EXPECT_EQ(rules.getConversionFormat(F::Number, true), F::Number);
    EXPECT_EQ(rules.getOrder(F::Number), 2);
    EXPECT_TRUE(rules.isSystemMapped(F::Number));
    EXPECT_EQ(rules.getTargets().size(), 1u);
}

TEST(QVConnectionDatatypesTest, KeyFormatZeroIsNotRecordedAndALaterOneIs)
{
    QVConnectionDatatypes catalogue;
    // A key format of None is not stored, so a later call for the same pair can still set it to
    // Number.
    catalogue.addConversion(F::String, F::Number, F::String, F::None, 1, false);
    EXPECT_EQ(catalogue.getConversion(F::String).getConversionFormat(F::Number, true), F::None);
    catalogue.addConversion(F::String, F::Number, F::String, F::Number, 1, false);
    EXPECT_EQ(catalogue.getConversion(F::String).getConversionFormat(F::Number, true), F::Number);
}

TEST(QVConnectionDatatypesTest, ConversionFromOrToNoFormatIsIgnored)
{
    QVConnectionDatatypes catalogue;
    // A conversion with None as its source or its target is dropped, so neither source gains a
    // target.
    catalogue.addConversion(F::None, F::Number, F::String, F::String, 1, true);
    catalogue.addConversion(F::String, F::None, F::String, F::String, 1, true);
    EXPECT_TRUE(catalogue.getConversion(F::None).getTargets().empty());
    EXPECT_TRUE(catalogue.getConversion(F::String).getTargets().empty());
    EXPECT_FALSE(catalogue.getConversion(F::String).canConvertTo(F::None));
}

TEST(QVConnectionDatatypesTest, FormatWithoutRulesAnswersZeroEverywhere)
{
    QVConnectionDatatypes catalogue;
    // Only Number has rules, so String answers None and false for every target from 0 to 16.
    catalogue.addConversion(F::Number, F::Number, F::Number, F::Number, 0, true);
    const QVConversion& none = catalogue.getConversion(F::String);
    for (int32_t t = 0; t <= 16; ++t) {
        const auto target = static_cast<F::Format>(t);
        EXPECT_EQ(none.getConversionFormat(target, false), F::None) << t;
        EXPECT_EQ(none.getConversionFormat(target, true), F::None) << t;
        EXPECT_FALSE(none.canConvertTo(target)) << t;
        EXPECT_FALSE(none.isSystemMapped(target)) << t;
    }
}

TEST(QVConnectionDatatypesTest, EmptyCatalogue)
{
    // An empty catalogue answers None for any datatype name and for the default format of number
    // 2. getFormat gives a None format with no flags.
    QVConnectionDatatypes catalogue;
    EXPECT_TRUE(catalogue.isEmpty());
    for (const char* name : {"VARCHAR2", "NUMBER", ""})
        EXPECT_EQ(catalogue.getDatatypeFormat(name), F::None) << name;
    EXPECT_EQ(catalogue.getDefaultFormat(2), F::None);
    QVFormat absent = catalogue.getFormat(F::Number);
    EXPECT_EQ(absent.getFormat(), F::None);
    EXPECT_FALSE(absent.hasPrecision() || absent.hasScale() || absent.hasTimezone());
}

TEST(QVConnectionDatatypesTest, DatatypesAndFormatsReplaceEarlierEntries)
{
    QVConnectionDatatypes catalogue;
    catalogue.addDatatype("NUMBER", 2, F::Number);
    catalogue.addDatatype("DECIMAL", 2, F::DecFloat); // number 2 now defaults to dec_float
    catalogue.addDatatype("VARCHAR2", 12, F::String);
    // Adding VARCHAR2 again replaces its number, so 12 becomes 3001.
    catalogue.addDatatype("VARCHAR2", 3001, F::String);
    EXPECT_FALSE(catalogue.isEmpty());
    // NUMBER resolves through its number 2 to the latest default for that number, DecFloat.
    EXPECT_EQ(catalogue.getDatatypeFormat("NUMBER"), F::DecFloat);
    EXPECT_EQ(catalogue.getDatatypeNumbers().at("VARCHAR2"), 3001);
    EXPECT_EQ(catalogue.getDatatypeFormat("varchar2"), F::None);

    catalogue.addFormat(QVFormat(F::Number, true, false, false));
    QVFormat second(F::Number, true, true, false);
    // A second format of the same kind replaces the first one.
    catalogue.addFormat(second);
    EXPECT_TRUE(catalogue.getFormat(F::Number).hasScale());
    EXPECT_TRUE(catalogue.getFormat(F::Number) == second); // shares the entered body
}

TEST(QVConnectionDatatypesTest, AssignmentPublishesAnotherCatalogueWhole)
{
    QVConnectionDatatypes shared;
    QVConnectionDatatypes reader = shared;
    QVConnectionDatatypes fresh;
    fresh.addDatatype("NUMBER", 2, F::Number);
    // Assignment gives shared the content of fresh, so shared is no longer empty.
    shared = fresh;
    EXPECT_FALSE(shared.isEmpty());
    EXPECT_TRUE(reader.isEmpty()); // an earlier copy keeps the body it had
}

TEST(QVConnectionDatatypesTest, DumpMatchesItsGoldenText)
{
    QVConnectionDatatypes catalogue;
    catalogue.addDatatype("VARCHAR2", 3001, F::String);
    catalogue.addDatatype("NUMBER", 2, F::Number);
    catalogue.addFormat(QVFormat(F::String, false, false, false));
    catalogue.addFormat(QVFormat(F::Number, true, true, false));
    catalogue.addConversion(F::String, F::Number, F::String, F::None, 1, false);

    // The capture collects whatever dump writes to the log while it is alive.
    LogCapture log;
    catalogue.dump();
    // Datatypes are listed by name and datatype numbers in ascending order, even though both were
    // added the other way round. The key format that was never set shows as null (0).
    const std::vector<std::string> expected = {
        "Formats:",
        "\tstring (1), precision=false, scale=false, timezone=false",
        "\tnumber (15), precision=true, scale=true, timezone=false",
        "Datatypes:",
        "\tNUMBER : typenum=(2)",
        "\tVARCHAR2 : typenum=(3001)",
        "DatatypeNumbers:",
        "\t2 : format=(number (15))",
        "\t3001 : format=(string (1))",
        "Conversions:",
        "\tstring (1)",
        "\t  can convert to number (15), system=string (1), key=null (0)",
    };
    EXPECT_EQ(loggedMessages(log.text()), expected);
    // Each of the twelve lines must be its own INFO entry with code 000000.
    EXPECT_EQ(log.count("KORVESSA INFO    000000 "), expected.size());
}

} // namespace
