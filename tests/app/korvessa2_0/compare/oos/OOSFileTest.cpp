/*
 * Tests the out-of-sync record file by writing it with OOSFileWriter and reading it back with
 * OOSFileReader or as raw bytes. The file holds a 5000-byte status area of spaces, then three
 * NUL-terminated documents, then length-framed records. Raw bytes planted with writeBytes feed the
 * reader files the writer would never make. A reader must take the three documents with readText
 * before calling read(). Broken input ends reading with flag 1 and the text "Unexpected end of
 * file.".
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProcessTempFolder.h"
#include "app/korvessa2_0/compare/oos/OOSFileReader.h"
#include "app/korvessa2_0/compare/oos/OOSFileWriter.h"

namespace {

// Every file lives in the process's temporary folder, and cases reuse the same name, overwriting
// it each time.
std::string pathFor(const char* name)
{
    return processTempFolder() + "/" + name;
}

// Binary mode keeps the NULs and the raw length bytes exactly as stored.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so nothing of an earlier, longer file survives behind the new bytes.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The RowBuffer points into the string without copying, so the string must outlive every use of
// the view; flag 0 marks the row as present.
RowBuffer view(const std::string& bytes)
{
    return RowBuffer(bytes.data(), int32_t(bytes.size()), 0);
}
// A row with null data reads as the empty string, so an absent row and an empty one compare alike.
std::string rowOf(const OOSRowBuffer& row)
{
    return std::string(row.getData() ? row.getData() : "", size_t(row.getLength()));
}

// A file with the status area and the three header documents.
void writeHeader(OOSFileWriter& writer)
{
    ASSERT_EQ(writer.writeStatusArea(), 0);
    ASSERT_EQ(writer.writeDocument("<table-info name=\"s\"/>"), 0);
    ASSERT_EQ(writer.writeDocument("<table-info name=\"t\"/>"), 0);
    ASSERT_EQ(writer.writeDocument("<compare-pair/>"), 0);
}

// Documents come back in written order without their NUL terminators; no step to pass the status
// area is called before the first readText.
void readHeader(OOSFileReader& reader)
{
    std::string text;
    ASSERT_TRUE(reader.readText(text));
    EXPECT_EQ(text, "<table-info name=\"s\"/>");
    ASSERT_TRUE(reader.readText(text));
    EXPECT_EQ(text, "<table-info name=\"t\"/>");
    ASSERT_TRUE(reader.readText(text));
    EXPECT_EQ(text, "<compare-pair/>");
}

TEST(OOSFile, StartsWithTheStatusAreaAndNulTerminatedDocuments)
{
    const std::string path = pathFor("header.oos");
    OOSFileWriter writer;
    ASSERT_EQ(writer.open(path), 0);
    writeHeader(writer);
    ASSERT_EQ(writer.close(), 0);
    const std::string bytes = fileBytes(path);
    // The status area is exactly 5000 spaces, ahead of everything else.
    EXPECT_EQ(bytes.substr(0, 5000), std::string(5000, ' '));
    // The explicit length 62 (22+1+22+1+15+1) keeps the embedded NULs that a plain C string would
    // stop at.
    EXPECT_EQ(bytes.substr(5000),
              std::string("<table-info name=\"s\"/>\0<table-info name=\"t\"/>\0<compare-pair/>\0", 62));
}

TEST(OOSFile, RecordLayoutIsExactlyAsStored)
{
    const std::string source(20, 's');
    const std::string target(30, 't');
    const std::string path = pathFor("layout.oos");
    OOSFileWriter writer;
    ASSERT_EQ(writer.open(path), 0);
    ASSERT_EQ(writer.writeRecord(1, 2, 0, 0x01020304, view(source), view(target)), 0);
    ASSERT_EQ(writer.close(), 0);
    // Big-endian body length 0x46 = 70; optype, status and reserved take 2 bytes each and the time
    // 4; each row is a tag byte, a 4-byte length and its bytes; the body length is repeated at the
    // end. 70 = 10 fixed + (1+4+20) + (1+4+30).
    const std::string expected = std::string("\0\0\0\x46\0\x01\0\x02\0\0\x01\x02\x03\x04", 14) + "S" +
                                 std::string("\0\0\0\x14", 4) + source + "T" + std::string("\0\0\0\x1e", 4) + target +
                                 std::string("\0\0\0\x46", 4);
    EXPECT_EQ(fileBytes(path), expected);
    // 4 leading length bytes + 70 body bytes + 4 trailing length bytes = 78.
    EXPECT_EQ(expected.size(), 78u);
}

TEST(OOSFile, BlocksFollowTheOptypeAndSkipEmptyRows)
{
    const std::string row(7, 'r');
    struct Case {
        int32_t optype;
        RowBuffer source;
        RowBuffer target;
        uint32_t length;
    };
    // Each block costs 5 bytes plus the 7-byte row, so 12, on top of the 10 fixed bytes. Optype 2
    // never writes its source, optype 3 never its target, and an empty RowBuffer adds no block.
    const std::vector<Case> cases = {
        {3, RowBuffer(), view(row), 10}, // insert without its source row: no block
        {2, view(row), RowBuffer(), 10}, // delete: the source row is never written
        {2, view(row), view(row), 22}, // delete: target only
        {3, view(row), view(row), 22}, // insert: source only
        {1, view(row), RowBuffer(), 22}, // update missing one row
        {0, view(row), view(row), 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.optype);
        EXPECT_EQ(OOSFileWriter::bodyLength(c.optype, c.source, c.target), c.length);
    }
}

TEST(OOSFile, RecordsReadBackAsWritten)
{
    const std::string s1(20, 'a'), t1(30, 'b'), s2(5, 'c'), t2(9, 'd');
    struct Written {
        int32_t optype, status;
        int64_t time;
        std::string source, target; // as they should read back
    };
    const std::vector<Written> records = {
        {1, 1, (int64_t(1) << 32) + 5, s1, t1},
        {3, 0, 100, "", ""}, // now in sync, rows gone: no block
        {2, 0, 101, "", ""},
        {1, 0, 102, "", ""},
        {3, 1, 103, s2, ""},
        {2, 2, 104, "", t2},
        {1, 4, 105, s2, t2},
    };
    const std::string path = pathFor("records.oos");
    OOSFileWriter writer;
    ASSERT_EQ(writer.open(path), 0);
    writeHeader(writer);
    for (const Written& w : records)
        ASSERT_EQ(writer.writeRecord(w.optype, w.status, 0, w.time, view(w.source), view(w.target)), 0);
    // A delete handed its source row as well still reads back with its target row only.
    ASSERT_EQ(writer.writeRecord(2, 1, 0, 106, view(s1), view(t2)), 0);
    ASSERT_EQ(writer.close(), 0);

    OOSFileReader reader;
    ASSERT_EQ(reader.open(path), 0);
    readHeader(reader);
    for (const Written& w : records) {
        const OOSRec rec = reader.read();
        ASSERT_EQ(rec.getFlag(), 0) << reader.getErrorText();
        EXPECT_EQ(rec.getOptype(), w.optype);
        EXPECT_EQ(rec.getStatus(), w.status);
        EXPECT_EQ(rec.getReserved(), 0);
        // Only the low 32 bits of the time are stored: (1<<32)+5 reads back as 5.
        EXPECT_EQ(rec.getTime(), w.time & 0xFFFFFFFF);
        EXPECT_EQ(rowOf(rec.getSourceRow()), w.source);
        EXPECT_EQ(rowOf(rec.getTargetRow()), w.target);
        // The source row's flag is 1 when no source block was read, 0 when one was.
        EXPECT_EQ(rec.getSourceRow().getFlag(), w.source.empty() ? 1 : 0);
    }
    const OOSRec last = reader.read();
    EXPECT_EQ(rowOf(last.getSourceRow()), "");
    EXPECT_EQ(rowOf(last.getTargetRow()), t2);
    // After the last record, read gives an end record with flag 1 and optype 0, and reaching the
    // end this way leaves the error text empty.
    const OOSRec end = reader.read();
    EXPECT_EQ(end.getFlag(), 1);
    EXPECT_EQ(end.getOptype(), 0);
    EXPECT_EQ(reader.getErrorText(), "");
}

TEST(OOSFile, HeaderOnlyFileEndsAtOnceWithoutError)
{
    const std::string path = pathFor("empty-records.oos");
    OOSFileWriter writer;
    ASSERT_EQ(writer.open(path), 0);
    writeHeader(writer);
    ASSERT_EQ(writer.close(), 0);
    OOSFileReader reader;
    ASSERT_EQ(reader.open(path), 0);
    // Right after open the reader stands before the documents, even when no records follow them.
    EXPECT_TRUE(reader.atHeader());
    readHeader(reader);
    EXPECT_EQ(reader.read().getFlag(), 1);
    EXPECT_EQ(reader.getErrorCode(), 0);
    EXPECT_EQ(reader.getErrorText(), "");
}

TEST(OOSFile, BrokenHeadersFail)
{
    struct Case {
        const char* what;
        std::string bytes;
        // Number of readText calls expected to succeed before the failing one.
        int textsRead; // before the failing one
    };
    const std::vector<Case> cases = {
        {"empty file", "", 0},
        {"status area only", std::string(5000, ' '), 0},
        {"third document without its NUL", std::string(5000, ' ') + std::string("a\0b\0<compare-pair/>", 19), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = pathFor("broken-header.oos");
        writeBytes(path, c.bytes);
        OOSFileReader reader;
        ASSERT_EQ(reader.open(path), 0);
        std::string text;
        for (int i = 0; i < c.textsRead; ++i)
            ASSERT_TRUE(reader.readText(text));
        EXPECT_FALSE(reader.readText(text));
        EXPECT_EQ(reader.getErrorText(), "Unexpected end of file.");
    }
}

TEST(OOSFile, DamagedRecordsEndTheReadingWithAnError)
{
    const std::string row(20, 'x');
    std::string good;
    {
        const std::string path = pathFor("good.oos");
        OOSFileWriter writer;
        ASSERT_EQ(writer.open(path), 0);
        writeHeader(writer);
        ASSERT_EQ(writer.writeRecord(1, 1, 0, 7, view(row), view(row)), 0);
        ASSERT_EQ(writer.close(), 0);
        good = fileBytes(path);
    }
    // The single record is 68 bytes: 4 length + 10 fixed + (5+20) + (5+20) + 4 trailing length,
    // body 60, so it starts 68 bytes before the end.
    const size_t recordStart = good.size() - 68;
    auto patched = [&](size_t offset, const std::string& bytes) {
        std::string out = good;
        out.replace(recordStart + offset, bytes.size(), bytes);
        return out;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Offsets from the record start: 0 is the body length, 14 the source tag, 15 the source length
    // and 64 the trailing length, where 0x3d = 61 differs from the stored 60. Dropping the last 20
    // bytes cuts inside the target row.
    const std::vector<Case> cases = {
        {"cut inside the row", good.substr(0, good.size() - 20)},
        {"cut inside the first length", good.substr(0, recordStart + 2)},
        {"row announced at 4 GiB", patched(15, std::string("\xff\xff\xff\xff", 4))},
        {"body length of 4 GiB", patched(0, std::string("\xff\xff\xff\xf0", 4))},
        {"body length below the fixed fields", patched(0, std::string("\0\0\0\x05", 4))},
        {"unknown tag", patched(14, "X")},
        {"target before source", patched(14, "T")},
        {"trailing length differs", patched(64, std::string("\0\0\0\x3d", 4))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = pathFor("damaged.oos");
        writeBytes(path, c.bytes);
        OOSFileReader reader;
        ASSERT_EQ(reader.open(path), 0);
        readHeader(reader);
        const OOSRec rec = reader.read();
        EXPECT_EQ(rec.getFlag(), 1);
        EXPECT_EQ(rec.getOptype(), 0);
        EXPECT_EQ(reader.getErrorText(), "Unexpected end of file.");
        // Once reading has failed, later reads keep returning the end record.
        EXPECT_EQ(reader.read().getFlag(), 1);
    }
}

TEST(OOSFile, PrivateSpoolReplacesAnOldFileAndIsOwnerOnly)
{
    const std::string path = pathFor("spool.tmp");
    writeBytes(path, "old contents");
    OOSFileWriter writer;
    ASSERT_EQ(writer.openPrivate(path), 0);
    ASSERT_EQ(writer.writeStatusArea(), 0);
    ASSERT_EQ(writer.close(), 0);
    // The old contents are gone: only the freshly written status area remains.
    EXPECT_EQ(fileBytes(path), std::string(5000, ' '));
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // Only the permission bits are compared: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(OOSFile, WriterWithoutFileWritesNothingAndSucceeds)
{
    // A writer that was never opened still returns 0 from every call.
    OOSFileWriter writer;
    EXPECT_EQ(writer.writeStatusArea(), 0);
    EXPECT_EQ(writer.writeDocument("<x/>"), 0);
    EXPECT_EQ(writer.writeRecord(1, 1, 0, 1, RowBuffer(), RowBuffer()), 0);
    EXPECT_EQ(writer.close(), 0);
}

} // namespace
