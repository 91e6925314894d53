// The out-of-sync file's sink and source as the confirm step uses them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "ProcessTempFolder.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/compare/oos/COOSFileInput.h"
#include "app/korvessa2_0/compare/oos/COOSFileOutput.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"

namespace {

std::string pathFor(const char* name)
{
    return processTempFolder() + "/" + name;
}
bool exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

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
    COOSFileOutput output(path, false);
    EXPECT_TRUE(output.writePad(OOSStatusHeader()));
    EXPECT_TRUE(output.writeTableMetadata(item, TableInfo("s")));
    EXPECT_TRUE(output.writeComparePairInfo(item));
    const std::string row = "row";
    EXPECT_TRUE(output.write(1, 1, 0, 5, RowBuffer(row.data(), 3, 0), RowBuffer(row.data(), 3, 0), 0));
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
        ASSERT_TRUE(output.write(2, 1, 0, 9, RowBuffer(), RowBuffer(row.data(), int32_t(row.size()), 0), 0));
        ASSERT_TRUE(output.close());
    }
    COOSFileInput file(path);
    COOSInput input(file);
    ASSERT_TRUE(input.open());
    const COOSInputFileHeader header = input.readHeader();
    ASSERT_FALSE(header.hasError()) << input.getErrorText();
    EXPECT_EQ(header.getSourceMetadata().rfind("<table-info", 0), 0u) << header.getSourceMetadata();
    EXPECT_EQ(header.getTargetMetadata().rfind("<table-info", 0), 0u) << header.getTargetMetadata();
    EXPECT_EQ(header.getComparePairInfo().rfind("<compare-pair", 0), 0u) << header.getComparePairInfo();
    const OOSRec record = input.read();
    EXPECT_EQ(record.getFlag(), 0);
    EXPECT_EQ(record.getOptype(), 2);
    EXPECT_EQ(std::string(record.getTargetRow().getData(), size_t(record.getTargetRow().getLength())), "target row");
    EXPECT_EQ(input.read().getFlag(), 1);
    EXPECT_EQ(input.getErrorText(), "");
    EXPECT_TRUE(input.close());

    COOSFileInput empty(pathFor("missing.oos"));
    COOSInput missing(empty);
    EXPECT_FALSE(missing.open());
    EXPECT_NE(missing.getErrorText(), "");
}

} // namespace
