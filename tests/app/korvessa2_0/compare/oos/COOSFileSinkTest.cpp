// The out-of-sync file's sink and source as the confirm step uses them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <string>

#include "ProcessTempFolder.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/compare/oos/COOSFileInput.h"
#include "app/korvessa2_0/compare/oos/COOSFileOutput.h"
#include "app/korvessa2_0/compare/oos/OOSFileWriter.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"

namespace {

// Places the named file in the process's temporary folder.
std::string pathFor(const char* name)
{
    return processTempFolder() + "/" + name;
}
// True when the path exists, tested with access and F_OK.
bool exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

// A work item for pair P1 over tables s and t, used for the metadata and pair-info writes.
WorkItem itemOf()
{
    QVComparePair pair;
    pair.setName("P1");
    pair.setSrcTableName("s");
    pair.setTargTableName("t");
    return WorkItem(pair);
}

TEST(COOSFileSink, WithoutAnOpenFileNothingIsWrittenAndAllSucceeds)
{
    const std::string path = pathFor("never-opened.oos");
    const WorkItem item = itemOf();
    // The second argument is the delete-on-close flag, off here; the output is never opened.
    COOSFileOutput output(path, false);
    // Without an open file every write answers true, yet no file is created.
    EXPECT_TRUE(output.writePad(OOSStatusHeader()));
    EXPECT_TRUE(output.writeTableMetadata(item, TableInfo("s")));
    EXPECT_TRUE(output.writeComparePairInfo(item));
    const std::string row = "row";
    EXPECT_TRUE(output.write(1, 1, 0, 5, RowBuffer(row.data(), 3, 0), RowBuffer(row.data(), 3, 0), 0));
    // Only close reports failure when nothing was opened, and opening with an empty path fails as
    // well.
    EXPECT_FALSE(output.close());
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(COOSFileOutput("", false).open());
}

TEST(COOSFileSink, DeleteOnCloseRemovesTheFileWhenTheLastCopyGoes)
{
    const std::string path = pathFor("spool.oos");
    {
        COOSFileOutput output(path, true);
        ASSERT_TRUE(output.open());
        // The copy shares the open file: closing the original leaves it on disk, and it is removed
        // only when the last copy is destroyed at the end of the block.
        COOSFileOutput copy = output;
        ASSERT_TRUE(copy.writePad(OOSStatusHeader()));
        ASSERT_TRUE(output.close());
        EXPECT_TRUE(exists(path));
    }
    EXPECT_FALSE(exists(path));
}

TEST(COOSFileSink, HeaderDocumentsAndRecordsReadBack)
{
    const std::string path = pathFor("pair.oos");
    const WorkItem item = itemOf();
    {
        COOSFileOutput output(path, false);
        ASSERT_TRUE(output.open());
        ASSERT_TRUE(output.writePad(OOSStatusHeader()));
        ASSERT_TRUE(output.writeTableMetadata(item, TableInfo("s")));
        ASSERT_TRUE(output.writeTableMetadata(item, TableInfo("t")));
        ASSERT_TRUE(output.writeComparePairInfo(item));
        const std::string row = "target row";
        // One record of optype 2 with an empty source row and a 10-byte target row.
        ASSERT_TRUE(output.write(2, 1, 0, 9, RowBuffer(), RowBuffer(row.data(), int32_t(row.size()), 0), 0));
        ASSERT_TRUE(output.close());
    }
    COOSFileInput file(path);
    COOSInput input(file);
    ASSERT_TRUE(input.open());
    const COOSInputFileHeader header = input.readHeader();
    ASSERT_FALSE(header.hasError()) << input.getErrorText();
    // rfind with position 0 tests for a prefix: each header document must begin with its XML tag.
    EXPECT_EQ(header.getSourceMetadata().rfind("<table-info", 0), 0u) << header.getSourceMetadata();
    EXPECT_EQ(header.getTargetMetadata().rfind("<table-info", 0), 0u) << header.getTargetMetadata();
    EXPECT_EQ(header.getComparePairInfo().rfind("<compare-pair", 0), 0u) << header.getComparePairInfo();
    const OOSRec record = input.read();
    EXPECT_EQ(record.getFlag(), 0);
    EXPECT_EQ(record.getOptype(), 2);
    EXPECT_EQ(std::string(record.getTargetRow().getData(), size_t(record.getTargetRow().getLength())), "target row");
    // A read after the only record gives flag 1 and leaves the error text empty.
    EXPECT_EQ(input.read().getFlag(), 1);
    EXPECT_EQ(input.getErrorText(), "");
    EXPECT_TRUE(input.close());

    // Opening a file that does not exist fails and sets an error text.
    COOSFileInput empty(pathFor("missing.oos"));
    COOSInput missing(empty);
    EXPECT_FALSE(missing.open());
    EXPECT_NE(missing.getErrorText(), "");
}

// Reads the whole file in 8192-byte blocks; a file that cannot be opened gives an empty string.
std::string fileBytes(const std::string& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char block[8192];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            bytes.append(block, n);
        std::fclose(f);
    }
    return bytes;
}

// The sink gathers its writes: the file gets the bytes one write per piece
// would give, in the same order, records longer than the buffer included,
// and holds what was written once it is flushed.
TEST(COOSFileSink, GatheredWritesGiveTheBytesOfOneWritePerPiece)
{
    const std::string gathered = pathFor("gathered.oos");
    const std::string direct = pathFor("direct.oos");
    const WorkItem item = itemOf();
    COOSFileOutput output(gathered, false);
    ASSERT_TRUE(output.open());
    OOSFileWriter writer;
    ASSERT_EQ(writer.open(direct), 0);
    ASSERT_TRUE(output.writePad(OOSStatusHeader()));
    ASSERT_EQ(writer.writeStatusArea(), 0);
    // Row lengths vary with i % 300 and i % 7, and record 1500's target row is 200000 bytes,
    // longer than the gathering buffer.
    for (int i = 0; i < 3000; ++i) {
        const std::string source(size_t(i % 300), char('a' + i % 26));
        const std::string target(i == 1500 ? 200000 : size_t(i % 7), char('A' + i % 26));
        const RowBuffer s(source.data(), int32_t(source.size()), 0);
        const RowBuffer t(target.data(), int32_t(target.size()), 0);
        ASSERT_TRUE(output.write(1 + i % 3, 1, 0, i, s, t, 0));
        ASSERT_EQ(writer.writeRecord(1 + i % 3, 1, 0, i, s, t), 0);
    }
    ASSERT_EQ(writer.close(), 0);
    // Before the flush some bytes are still held, so the gathered file is shorter than the direct
    // one.
    EXPECT_LT(fileBytes(gathered).size(), fileBytes(direct).size());
    ASSERT_TRUE(output.flush());
    EXPECT_EQ(fileBytes(gathered), fileBytes(direct));
    ASSERT_TRUE(output.close());
    EXPECT_EQ(fileBytes(gathered), fileBytes(direct));
}

// A device that takes no bytes: the write whose turn fills the buffer, or
// the flush, answers false with the system's error, as a direct write would.
TEST(COOSFileSink, AFailedGatheredWriteAnswersWithTheSystemError)
{
    // /dev/full takes no bytes, so any write that reaches it fails with ENOSPC.
    if (!exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    {
        COOSFileOutput output("/dev/full", false);
        ASSERT_TRUE(output.open());
        // The pad write only fills the buffer and succeeds; the failure shows up at the flush.
        ASSERT_TRUE(output.writePad(OOSStatusHeader()));
        EXPECT_FALSE(output.flush());
        EXPECT_EQ(output.getErrorCode(), ENOSPC);
        EXPECT_NE(output.getErrorText(), "");
    }
    COOSFileOutput output("/dev/full", false);
    ASSERT_TRUE(output.open());
    const std::string row(1000, 'r');
    bool failed = false;
    // 1000-byte rows are written until one write's turn fills the buffer and fails, for at most
    // 1000 rows.
    for (int i = 0; i < 1000 && !failed; ++i)
        failed = !output.write(1, 1, 0, i, RowBuffer(row.data(), 1000, 0), RowBuffer(row.data(), 1000, 0), 0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(output.getErrorCode(), ENOSPC);
}

} // namespace
