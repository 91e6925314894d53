// Trace dumps of the table definition, column definition and record header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TraceFixture.h"
#include "qvlib/qvstd/tdebug_dumps.h"

namespace {

// Reads back the first trace file through TraceFixture and reduces each line with body() before
// matching.
class TdebugDumps : public TraceFixture {
protected:
    // Every call rereads the file, so a result covers every dump written so far.
    std::vector<std::string> bodies()
    {
        std::vector<std::string> out;
        for (const std::string& line : file(0))
            out.push_back(body(line));
        return out;
    }
    bool has(const std::string& text)
    {
        const auto all = bodies();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    size_t countStartingWith(const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& line : bodies())
            n += line.rfind(prefix, 0) == 0;
        return n;
    }
};

} // namespace

TEST_F(TdebugDumps, NullRecordsWriteTheirStartPointerAndEndLines)
{
    // A null record still gets its opening and closing banners around a line giving the pointer as
    // 0.
    TDEBUG_dumpColumnDef(nullptr);
    TDEBUG_dumpStdRecHdr(nullptr);
    TDEBUG_dumpFileDef(nullptr, 1);
    const std::vector<std::string> expected = {
        "*~~~~ column definition ~~~~~~~~*",
        "col_def = (pointer) 0",
        "*~~~~ column definition end ~~~~*",
        "*~~~~~~~~ standard record header ~~~~~~~~~~~~*",
        "std_rec_hdr = (pointer) 0",
        "*~~~~~~~~ standard record header end ~~~~~~~~*",
        "*~~~~~~~~ file definition with columns ~~~~~~~~~~~*",
        "file_def = (pointer) 0",
        "*~~~~~~~~ file definition end ~~~~~~~~~~~~~~~~~~~~*",
    };
    EXPECT_EQ(bodies(), expected);
}

TEST_F(TdebugDumps, ATraceModuleListSilencesEveryDump)
{
    // A module list whose one name matches none of these calls suppresses all three dumps; the
    // count goes back to 0 before the check so later tests trace again.
    g_tdebugState.moduleCount = 1;
    std::strcpy(g_tdebugState.modules[0], "somemodule");
    col_def column{};
    file_def table{};
    TDEBUG_dumpColumnDef(&column);
    TDEBUG_dumpStdRecHdr(nullptr);
    TDEBUG_dumpFileDef(&table, 1);
    g_tdebugState.moduleCount = 0;
    EXPECT_TRUE(bodies().empty());
}

TEST_F(TdebugDumps, ColumnFieldsAreLabelledAtOneColumnWithTheValueBufferIndented)
{
    col_def column{};
    column.data_type = 130;
    column.io.crc32 = 7;
    char name[] = "ORDER_ID";
    column.name = name;
    // Top-level fields share one value column; the nested io block gets its own banner and
    // indented fields, while the null io2 pointer is a single labelled line.
    TDEBUG_dumpColumnDef(&column);
    EXPECT_TRUE(has("data_type                = 130"));
    EXPECT_TRUE(has("*~~ col_io_def: io ~~*"));
    EXPECT_TRUE(has("  crc32                  = 7"));
    EXPECT_TRUE(has("col_io_def: io2          = (pointer) 0"));
    EXPECT_EQ(1u, countStartingWith("name                     = <ORDER_ID>")) << testing::PrintToString(bodies());
    EXPECT_EQ(bodies().back(), "*~~~~ column definition end ~~~~*");
}

TEST_F(TdebugDumps, TableWithColumnsListsOnlyTheIndexesWhenStructuresAreOff)
{
    col_def columns[2] = {};
    file_def table{};
    std::strcpy(table.tandem_file, "\\SYS.$DATA.SALES.ORDERS");
    // The two set flag bits show as audited and sql_type true in the expected lines, with refresh
    // false.
    table.ftype = 0x4 | 0x20;
    table.num_cols = 2;
    table.cols = columns;
    // With structures off, each column contributes only its index line.
    g_tdebugState.structuresOn = 0;
    TDEBUG_dumpFileDef(&table, 1);
    EXPECT_TRUE(has("column index             = 0"));
    EXPECT_TRUE(has("column index             = 1"));
    EXPECT_EQ(0u, countStartingWith("*~~~~ column definition"));
    EXPECT_TRUE(has("ftype.audited                = true"));
    EXPECT_TRUE(has("ftype.sql_type               = true"));
    EXPECT_TRUE(has("ftype.refresh                = false"));
    EXPECT_TRUE(has("num_cols                     = 2"));

    // With the structures flag each index is followed by its column's dump.
    g_tdebugState.structuresOn = 1;
    // Turning structures on adds one column banner per column, so two.
    TDEBUG_dumpFileDef(&table, 1);
    EXPECT_EQ(2u, countStartingWith("*~~~~ column definition ~~~~~~~~*"));
    g_tdebugState.structuresOn = 0;
}

TEST_F(TdebugDumps, HeaderShowsItsIndicatorsAsBytesAndItsPositionsAsNumbers)
{
    alignas(8) char buffer[64] = {};
    // The header is laid over an aligned, zeroed buffer instead of being declared as an object.
    auto* header = reinterpret_cast<std_rec_hdr*>(buffer);
    header->hdr_ind = 'E';
    header->format_type = 'R';
    // A value beyond the 32-bit range shows that audit_pos is printed in full.
    header->audit_pos = 5000000000LL;
    std::strcpy(header->table, "T1");
    TDEBUG_dumpStdRecHdr(header);
    // Indicator fields print as their byte between angle brackets.
    EXPECT_EQ(1u, countStartingWith("hdr_ind                  = <E>")) << testing::PrintToString(bodies());
    EXPECT_TRUE(has("audit_pos                = 5000000000"));
    EXPECT_EQ(1u, countStartingWith("table                    = <T1>"));
}
