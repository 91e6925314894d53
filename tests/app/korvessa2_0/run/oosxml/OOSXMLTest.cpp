// The out-of-sync XML export over out-of-sync files written by the engine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FileText.h"
#include "OOSXMLFixture.h"
#include "app/korvessa2_0/run/oosxml/Base64.h"
#include "app/korvessa2_0/run/oosxml/Base64Data.h"
#include "app/korvessa2_0/run/oosxml/FloatValueText.h"
#include "app/korvessa2_0/run/oosxml/OOSXML.h"

namespace {

using namespace oosxmltest;

// Builds a byte string from integer values, each narrowed to char, so tests can spell bytes
// outside the printable range such as 0xFF or 0x00.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

// The standard pair's row: ID, NAME, AMOUNT, NOTE and the row hash.
std::vector<unsigned char> row(const std::string& id, const std::string& name, double amount, const std::string& note,
                               const std::string& hash)
{
    // Column ids 0 to 3 take the four values, with AMOUNT stored as the bytes of a double. The
    // hash goes under COLCMP_ROW_HASH_COLUMN, which the export writes as the QVROWHASH column.
    return rowImage({value(0, id), value(1, name), value(2, doubleBytes(amount)), value(3, note),
                     value(COLCMP_ROW_HASH_COLUMN, hash)});
}

// Every chunk and control file starts with this declaration, so each expected text is built by
// prefixing it.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

TEST(OOSXMLTest, ChunksControlFileAndRowsOfEachKind)
{
    TempDir dir("oosxml");
    const std::string oos = dir.file("pair.oos");
    const std::string out = dir.makeDir("out");
    // Each record is two numbers, then a source image and a target image, and an empty image means
    // that side is absent. Traced against the output below: {1,1} becomes op update with row-stat
    // oos, {3,2} becomes insert with inflight, and {2,4} becomes delete with duplicate.
    writeOOSFile(oos, standardShape(),
                 {{1, 1, row("1", "alpha", 2.5, "n1", bytes({0x0A, 0xFF})), row("1", "beta", 2.5, "n9", bytes({0x0B}))},
                  {3, 2, row("2", "gamma", 0.1, "n2", bytes({0x01})), {}},
                  {2, 4, {}, row("3", "delta", -4, "n3", bytes({0x02}))}});

    // With chunk size 2 the three records split into b.0, holding the first two, and b.1, holding
    // the third, plus the control file b.oosxml. generate answers the number of exported records.
    OOSXML xml(oos, out, "b", 2);
    ASSERT_EQ(3, xml.generate()) << xml.getErrorText();
    EXPECT_EQ(1, xml.getStatus());
    EXPECT_EQ((std::vector<std::string>{"b.0", "b.1", "b.oosxml"}), filesIn(out));

    // Only the update carries diff flags, set by comparing each column's source and target values:
    // NAME alpha/beta and NOTE n1/n9 are y, and ID and AMOUNT, equal on both sides, are n. The
    // insert has only its src row, and its cols carry no diff attribute and end in " />".
    EXPECT_EQ(std::string(kDeclaration) + "<rows>\n"
                                          "  <row-diff op=\"update\" row-stat=\"oos\">\n"
                                          "    <row host=\"src\">\n"
                                          "      <col name=\"ID\" val=\"1\" diff=\"n\"/>\n"
                                          "      <col name=\"NAME\" val=\"alpha\" diff=\"y\"/>\n"
                                          "      <col name=\"AMOUNT\" val=\"2.5\" diff=\"n\"/>\n"
                                          "      <col name=\"QVROWHASH\" hex=\"y\" val=\"0aff\" diff=\"y\"/>\n"
                                          "      <col name=\"NOTE\" val=\"n1\" diff=\"y\"/>\n"
                                          "    </row>\n"
                                          "    <row host=\"targ\">\n"
                                          "      <col name=\"ID\" val=\"1\" diff=\"n\"/>\n"
                                          "      <col name=\"NAME\" val=\"beta\" diff=\"y\"/>\n"
                                          "      <col name=\"AMOUNT\" val=\"2.5\" diff=\"n\"/>\n"
                                          "      <col name=\"QVROWHASH\" hex=\"y\" val=\"0b\" diff=\"y\"/>\n"
                                          "      <col name=\"NOTE\" val=\"n9\" diff=\"y\"/>\n"
                                          "    </row>\n"
                                          "  </row-diff>\n"
                                          "  <row-diff op=\"insert\" row-stat=\"inflight\">\n"
                                          "    <row host=\"src\">\n"
                                          "      <col name=\"ID\" val=\"2\" />\n"
                                          "      <col name=\"NAME\" val=\"gamma\" />\n"
                                          "      <col name=\"AMOUNT\" val=\"0.1\" />\n"
                                          "      <col name=\"QVROWHASH\" hex=\"y\" val=\"01\" />\n"
                                          "      <col name=\"NOTE\" val=\"n2\" />\n"
                                          "    </row>\n"
                                          "  </row-diff>\n"
                                          "</rows>\n",
              dir.read("out/b.0"));
    // The delete carries only the target image, under host targ.
    EXPECT_EQ(std::string(kDeclaration) + "<rows>\n"
                                          "  <row-diff op=\"delete\" row-stat=\"duplicate\">\n"
                                          "    <row host=\"targ\">\n"
                                          "      <col name=\"ID\" val=\"3\" />\n"
                                          "      <col name=\"NAME\" val=\"delta\" />\n"
                                          "      <col name=\"AMOUNT\" val=\"-4\" />\n"
                                          "      <col name=\"QVROWHASH\" hex=\"y\" val=\"02\" />\n"
                                          "      <col name=\"NOTE\" val=\"n3\" />\n"
                                          "    </row>\n"
                                          "  </row-diff>\n"
                                          "</rows>\n",
              dir.read("out/b.1"));
    // The control file totals the operations over all chunks. Its column-differences lists NAME,
    // AMOUNT and NOTE with counts 1, 0 and 1 from the single update, and leaves out the key and
    // the row hash. Each xml-chunk entry counts only the operations in its own file.
    EXPECT_EQ(std::string(kDeclaration) +
                  "<oos-control-file total_deletes=\"1\" total_inserts=\"1\" total_updates=\"1\" total_match=\"0\">\n"
                  "  <metadata>\n" +
                  headerDocuments(oos) +
                  "  </metadata>\n"
                  "  <column-differences>\n"
                  "    <column-diff src_name=\"NAME\" targ_name=\"NAME\" num_diff=\"1\" />\n"
                  "    <column-diff src_name=\"AMOUNT\" targ_name=\"AMOUNT\" num_diff=\"0\" />\n"
                  "    <column-diff src_name=\"NOTE\" targ_name=\"NOTE\" num_diff=\"1\" />\n"
                  "  </column-differences>\n"
                  "  <xml-chunks>\n"
                  "    <xml-chunk filename=\"b.0\" num_deletes=\"0\" num_inserts=\"1\" num_updates=\"1\" "
                  "num_match=\"0\" />\n"
                  "    <xml-chunk filename=\"b.1\" num_deletes=\"1\" num_inserts=\"0\" num_updates=\"0\" "
                  "num_match=\"0\" />\n"
                  "  </xml-chunks>\n"
                  "</oos-control-file>\n",
              dir.read("out/b.oosxml"));
    // Beyond the exact text, each output must also parse as XML.
    for (const char* name : {"out/b.0", "out/b.1", "out/b.oosxml"})
        EXPECT_TRUE(wellFormed(dir.file(name))) << name;
}

// Key K (number), compared V (string) and F (float), hashed H: ids 0 to 3.
PairShape valueShape(const std::string& compared = "V")
{
    // The three lists hold key, compared and hashed columns, numbered from 0 in that order, so K
    // is 0, V (or the given name) is 1, F is 2 and H is 3.
    return PairShape{
        {{"K", QVFormat::Number}}, {{compared, QVFormat::String}, {"F", QVFormat::Float}}, {{"H", QVFormat::String}}};
}

TEST(OOSXMLTest, ValueForms)
{
    struct Case {
        const char* what;
        std::vector<RowValue> values; // besides the key
        // The exact col line that the chunk has to contain.
        std::string line;
    };
    // 0x20 to 0x7E but the markup characters, which have a case of their own.
    std::string printable;
    for (char c = 0x20; c <= 0x7E; ++c)
        if (std::string("&<>'\"").find(c) == std::string::npos)
            printable += c;
    // Each case writes one insert whose image holds key 7 plus these values. A value given only
    // for F leaves V out of the image, which prints an empty val, the same as an empty string,
    // while nullValue prints the word null. A 3-byte value in the float column is neither 4 nor 8
    // bytes, so it prints NAN.
    const std::vector<Case> cases = {
        {"null", {nullValue(1)}, "      <col name=\"V\" val=\"null\" />\n"},
        {"empty", {value(1, "")}, "      <col name=\"V\" val=\"\" />\n"},
        {"absent from the image", {value(2, floatBytes(1))}, "      <col name=\"V\" val=\"\" />\n"},
        {"4-byte float", {value(2, floatBytes(1.5f))}, "      <col name=\"F\" val=\"1.5\" />\n"},
        {"3-byte float", {value(2, "abc")}, "      <col name=\"F\" val=\"NAN\" />\n"},
        {"markup characters",
         {value(1, "a&b<c>'\"d")},
         "      <col name=\"V\" val=\"a&amp;b&lt;c&gt;&apos;&quot;d\" />\n"},
        {"a tab", {value(1, "a\tb")}, "      <col name=\"V\" base64val=\"YQli\" isbinary=\"y\" />\n"},
        // Text runs from the blank to the tilde; the bytes either side are binary.
        {"every printable character", {value(1, printable)}, "      <col name=\"V\" val=\"" + printable + "\" />\n"},
        {"0x1F", {value(1, bytes({0x1F}))}, "      <col name=\"V\" base64val=\"Hw==\" isbinary=\"y\" />\n"},
        {"0x7F", {value(1, bytes({0x7F}))}, "      <col name=\"V\" base64val=\"fw==\" isbinary=\"y\" />\n"},
        {"a byte above 0x7E in a hash column",
         {value(3, bytes({0x80}))},
         "      <col name=\"H\" base64val=\"gA==\" isbinary=\"y\" />\n"},
        {"row hash",
         {value(COLCMP_ROW_HASH_COLUMN, bytes({0x0A, 0xFF}))},
         "      <col name=\"QVROWHASH\" hex=\"y\" val=\"0aff\" />\n"},
        {"no row hash", {value(1, "v")}, "      <col name=\"QVROWHASH\" val=\"\" />\n"},
    };
    // Each case uses a fresh directory, so one case's v.0 can never satisfy another's check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("oosxml");
        std::vector<RowValue> values = {value(0, "7")};
        values.insert(values.end(), c.values.begin(), c.values.end());
        // Record {3,1} is an insert with only a source image, so the expected line appears once,
        // in the src row.
        writeOOSFile(dir.file("v.oos"), valueShape(), {{3, 1, rowImage(values), {}}});
        // Chunk size 10 keeps the single record in v.0.
        OOSXML xml(dir.file("v.oos"), dir.path(), "v", 10);
        ASSERT_EQ(1, xml.generate()) << xml.getErrorText();
        const std::string chunk = dir.read("v.0");
        // The search is for a substring, so only this one line is pinned; the rest of the chunk
        // may differ.
        EXPECT_NE(std::string::npos, chunk.find(c.line)) << chunk;
        EXPECT_TRUE(wellFormed(dir.file("v.0")));
    }
}

TEST(OOSXMLTest, OddColumnNamesAreEscaped)
{
    TempDir dir("oosxml");
    // The compared column's name holds a quote and a less-than sign. It must come out escaped both
    // as a col name in the chunk and as src_name and targ_name in the control file.
    writeOOSFile(dir.file("v.oos"), valueShape("x\"<y"), {{3, 1, rowImage({value(0, "7"), value(1, "v")}), {}}});
    OOSXML xml(dir.file("v.oos"), dir.path(), "v", 10);
    ASSERT_EQ(1, xml.generate()) << xml.getErrorText();
    EXPECT_NE(std::string::npos, dir.read("v.0").find("      <col name=\"x&quot;&lt;y\" val=\"v\" />\n"));
    EXPECT_NE(std::string::npos,
              dir.read("v.oosxml").find("<column-diff src_name=\"x&quot;&lt;y\" targ_name=\"x&quot;&lt;y\""));
    EXPECT_TRUE(wellFormed(dir.file("v.0")));
    EXPECT_TRUE(wellFormed(dir.file("v.oosxml")));
}

TEST(OOSXMLTest, FileWithoutRecords)
{
    TempDir dir("oosxml");
    writeOOSFile(dir.file("e.oos"), standardShape(), {});
    OOSXML xml(dir.file("e.oos"), dir.path(), "e", 2);
    // With zero records, generate answers 0 and writes no chunk file, only the control file beside
    // the input.
    ASSERT_EQ(0, xml.generate()) << xml.getErrorText();
    EXPECT_EQ((std::vector<std::string>{"e.oos", "e.oosxml"}), filesIn(dir.path()));
    // The column list still appears, with every count 0, and xml-chunks is present but empty.
    EXPECT_EQ(std::string(kDeclaration) +
                  "<oos-control-file total_deletes=\"0\" total_inserts=\"0\" total_updates=\"0\" total_match=\"0\">\n"
                  "  <metadata>\n" +
                  headerDocuments(dir.file("e.oos")) +
                  "  </metadata>\n"
                  "  <column-differences>\n"
                  "    <column-diff src_name=\"NAME\" targ_name=\"NAME\" num_diff=\"0\" />\n"
                  "    <column-diff src_name=\"AMOUNT\" targ_name=\"AMOUNT\" num_diff=\"0\" />\n"
                  "    <column-diff src_name=\"NOTE\" targ_name=\"NOTE\" num_diff=\"0\" />\n"
                  "  </column-differences>\n"
                  "  <xml-chunks>\n"
                  "  </xml-chunks>\n"
                  "</oos-control-file>\n",
              dir.read("e.oosxml"));
    EXPECT_TRUE(wellFormed(dir.file("e.oosxml")));
}

TEST(OOSXMLTest, ChunkSizeBoundary)
{
    TempDir dir("oosxml");
    // Each insert has only a source row, so it takes exactly one row-diff.
    const auto insert = [](const char* id) { return Record{3, 1, row(id, "n", 1, "t", "h"), {}}; };
    writeOOSFile(dir.file("two.oos"), standardShape(), {insert("1"), insert("2")});
    writeOOSFile(dir.file("three.oos"), standardShape(), {insert("1"), insert("2"), insert("3")});
    // Two records fill a chunk of two exactly, so no empty b.1 is made. Three records spill the
    // third into b.1.
    OOSXML two(dir.file("two.oos"), dir.makeDir("two"), "b", 2);
    ASSERT_EQ(2, two.generate());
    EXPECT_EQ((std::vector<std::string>{"b.0", "b.oosxml"}), filesIn(dir.file("two")));
    OOSXML three(dir.file("three.oos"), dir.makeDir("three"), "b", 2);
    ASSERT_EQ(3, three.generate());
    EXPECT_EQ((std::vector<std::string>{"b.0", "b.1", "b.oosxml"}), filesIn(dir.file("three")));
    EXPECT_EQ(1u, countText(dir.read("three/b.1"), "<row-diff "));
}

TEST(OOSXMLTest, FailuresAnswerMinusOneWithStatusAndText)
{
    TempDir dir("oosxml");
    const std::string oos = dir.file("pair.oos");
    writeOOSFile(oos, standardShape(), {{3, 1, row("1", "n", 1, "t", "h"), {}}});
    const std::string out = dir.makeDir("out");
    // Constructor arguments, then the status and error text expected after generate fails.
    struct Case {
        std::string file, directory, base;
        int32_t chunkSize, status;
        std::string text;
    };
    // An empty file name is reported with status 3 even when the directory is also empty, and a
    // missing input gives the system message, also with status 3. Empty output arguments, an
    // unknown folder, a chunk size of zero or below, and the base names ".", ".." and "../x" each
    // give status 2.
    const std::vector<Case> cases = {
        {"", "", "b", 2, 3, "No file specified"},
        {"", out, "b", 2, 3, "No file specified"},
        {oos, "", "b", 2, 2, "No output directory"},
        {oos, out, "", 2, 2, "No output file name"},
        {dir.file("missing.oos"), out, "b", 2, 3, "No such file or directory"},
        {oos, dir.file("no-such-folder"), "b", 2, 2, "OS file error:No such file or directory"},
        {oos, out, "b", 0, 2, "Invalid chunk size 0"},
        {oos, out, "b", -3, 2, "Invalid chunk size -3"},
        {oos, out, "../x", 2, 2, "Invalid output file name"},
        {oos, out, "..", 2, 2, "Invalid output file name"},
        {oos, out, ".", 2, 2, "Invalid output file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " | " + c.directory + " | " + c.base + " | " + std::to_string(c.chunkSize));
        OOSXML xml(c.file, c.directory, c.base, c.chunkSize);
        EXPECT_EQ(-1, xml.generate());
        EXPECT_EQ(c.status, xml.getStatus());
        EXPECT_EQ(c.text, xml.getErrorText());
        // Neither out nor the temporary directory gains any file after any of these failures, not
        // even the control file.
        EXPECT_TRUE(filesIn(out).empty());
        EXPECT_EQ((std::vector<std::string>{"out", "pair.oos"}), filesIn(dir.path()));
    }
}

TEST(OOSXMLTest, UnreadableHeadersLeaveTheEmptyControlFile)
{
    TempDir dir("oosxml");
    {
        // Builds the file by hand: a status area, two table-info documents, and a third document
        // that is not a compare-pair, so the header read fails on the missing /compare-pair node.
        OOSFileWriter writer;
        ASSERT_EQ(0, writer.open(dir.file("corrupt.oos")));
        ASSERT_EQ(0, writer.writeStatusArea());
        ASSERT_EQ(0, writer.writeDocument("<table-info name=\"s\"><columns/></table-info>"));
        ASSERT_EQ(0, writer.writeDocument("<table-info name=\"t\"><columns/></table-info>"));
        ASSERT_EQ(0, writer.writeDocument("<not-a-pair/>"));
        ASSERT_EQ(0, writer.close());
    }
    OOSXML corrupt(dir.file("corrupt.oos"), dir.makeDir("c"), "b", 2);
    EXPECT_EQ(-1, corrupt.generate());
    EXPECT_EQ(3, corrupt.getStatus());
    EXPECT_EQ("OOS file is corrupt: /compare-pair node missing", corrupt.getErrorText());
    // The control file exists by the time the headers fail, and it is left empty.
    EXPECT_EQ((std::vector<std::string>{"b.oosxml"}), filesIn(dir.file("c")));
    EXPECT_EQ("", dir.read("c/b.oosxml"));

    // Blanks followed by an unfinished table-info tag, so the file ends before the first header
    // document is complete.
    dir.write("short.oos", std::string(5000, ' ') + "<table-info");
    OOSXML cut(dir.file("short.oos"), dir.makeDir("s"), "b", 2);
    EXPECT_EQ(-1, cut.generate());
    EXPECT_EQ(3, cut.getStatus());
    EXPECT_EQ("Unexpected end of file.", cut.getErrorText());
    EXPECT_EQ((std::vector<std::string>{"b.oosxml"}), filesIn(dir.file("s")));
    EXPECT_EQ("", dir.read("s/b.oosxml"));
}

TEST(OOSXMLTest, LastRecordCutShortExportsTheRecordsBeforeIt)
{
    TempDir dir("oosxml");
    const std::string oos = dir.file("cut.oos");
    writeOOSFile(oos, standardShape(),
                 {{3, 1, row("1", "n", 1, "t", "h"), {}}, {3, 1, row("2", "n", 1, "t", "h"), {}}});
    const std::string whole = dir.read("cut.oos");
    // Dropping the last three bytes cuts the second record short. The export keeps the first
    // record, still answers status 1, and counts only that record.
    dir.write("cut.oos", whole.substr(0, whole.size() - 3));
    OOSXML xml(oos, dir.path(), "b", 10);
    EXPECT_EQ(1, xml.generate()) << xml.getErrorText();
    EXPECT_EQ(1, xml.getStatus());
    EXPECT_EQ(1u, countText(dir.read("b.0"), "<row-diff "));
    EXPECT_NE(std::string::npos, dir.read("b.oosxml").find("total_inserts=\"1\""));
    EXPECT_TRUE(wellFormed(dir.file("b.0")));
}

TEST(OOSXMLTest, ChunkFileThatCannotBeCreatedStopsTheExport)
{
    TempDir dir("oosxml");
    writeOOSFile(dir.file("pair.oos"), standardShape(),
                 {{3, 1, row("1", "n", 1, "t", "h"), {}}, {3, 1, row("2", "n", 1, "t", "h"), {}}});
    dir.makeDir("b.1"); // the second chunk's name is taken by a folder
    // Chunk size 1 puts each record in its own chunk, so b.0 is written in full before b.1 fails
    // to open.
    OOSXML xml(dir.file("pair.oos"), dir.path(), "b", 1);
    EXPECT_EQ(-1, xml.generate());
    EXPECT_EQ(2, xml.getStatus());
    EXPECT_EQ("OS file error:Is a directory", xml.getErrorText());
    // The control file is left empty, and b.0 keeps its one complete row.
    EXPECT_EQ("", dir.read("b.oosxml"));
    EXPECT_EQ(1u, countText(dir.read("b.0"), "<row-diff "));
}

TEST(OOSXMLTest, Base64AndFloatText)
{
    // Raw bytes paired with their base64 text, covering input lengths 0 to 6, so both one and two
    // padding characters occur, plus the bytes 0x00 and 0xFF.
    const std::vector<std::pair<std::string, std::string>> vectors = {{"", ""},
                                                                      {"f", "Zg=="},
                                                                      {"fo", "Zm8="},
                                                                      {"foo", "Zm9v"},
                                                                      {"foob", "Zm9vYg=="},
                                                                      {"fooba", "Zm9vYmE="},
                                                                      {"foobar", "Zm9vYmFy"},
                                                                      {bytes({0x00, 0xFF, 0xFE}), "AP/+"}};
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.second);
        EXPECT_EQ(v.second, base64Encode(reinterpret_cast<const unsigned char*>(v.first.data()), v.first.size()));
        // The length starts at 99 to show that base64Decode overwrites it, including with 0 for
        // the empty text.
        size_t length = 99;
        // The buffer is released with std::free, so it comes from the C allocator. Even empty
        // input yields a non-null pointer here.
        unsigned char* decoded = base64Decode(v.second, length);
        ASSERT_NE(nullptr, decoded);
        EXPECT_EQ(v.first, std::string(reinterpret_cast<const char*>(decoded), length));
        std::free(decoded);
        // Base64Data decodes the same text into storage of its own.
        const Base64Data data(v.second);
        EXPECT_EQ(v.first, std::string(reinterpret_cast<const char*>(data.getData()), data.getLength()));
    }

    const std::string tenth = doubleBytes(0.1);
    const std::string half = floatBytes(1.5f);
    const auto text = [](const std::string& b) {
        // formatFloatValue takes a pointer and a byte count, and the count picks the reading: 8
        // bytes as a double, 4 as a float.
        return formatFloatValue(reinterpret_cast<const unsigned char*>(b.data()), int(b.size()));
    };
    // The double 0.1 prints as "0.1", and 1e300 prints in exponent form.
    EXPECT_EQ("0.1", text(tenth));
    EXPECT_EQ("1.5", text(half));
    EXPECT_EQ("1e+300", text(doubleBytes(1e300)));
    // A null pointer or zero bytes give "null"; another size, such as 5, gives "NAN".
    EXPECT_EQ("null", formatFloatValue(nullptr, 8));
    EXPECT_EQ("null", text(""));
    EXPECT_EQ("NAN", text("12345"));
}

} // namespace
