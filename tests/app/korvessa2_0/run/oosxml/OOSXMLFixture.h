#pragma once
// Out-of-sync files for the export tests, written by the engine's own sink
// the way the confirm step writes them: table descriptions fitted to the
// pair, then the pair's document, then the records.
#include <gtest/gtest.h>

#include <dirent.h>
#include <libxml/parser.h>

#include <algorithm>

#include <string>
#include <vector>

#include "../../compare/RowImage.h"
#include "TempDir.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/compare/oos/COOSFileInput.h"
#include "app/korvessa2_0/compare/oos/COOSFileOutput.h"
#include "app/korvessa2_0/compare/oos/OOSFileWriter.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"

namespace oosxmltest {

struct Column {
    std::string name;
    QVFormat::Format format;
};

// Key columns, compared columns and hash columns, each the same on both sides.
struct PairShape {
    std::vector<Column> keys, compares, hashes;
};

// ID (number) as key, NAME (string) and AMOUNT (8-byte float) compared, NOTE
// hashed: in the tables in that order, so their column ids are 0 to 3.
inline PairShape standardShape()
{
    return PairShape{{{"ID", QVFormat::Number}},
                     {{"NAME", QVFormat::String}, {"AMOUNT", QVFormat::Float}},
                     {{"NOTE", QVFormat::String}}};
}

inline QVColumnPair columnPair(const Column& c)
{
    QVColumn src(c.name), targ(c.name);
    src.setFormat(c.format);
    targ.setFormat(c.format);
    return QVColumnPair(src, targ);
}

inline QVComparePair pairOf(const PairShape& shape)
{
    QVComparePair pair;
    pair.setName("P1");
    pair.setSrcSchemaName("app");
    pair.setSrcTableName("ORDERS");
    pair.setTargSchemaName("app");
    pair.setTargTableName("ORDERS_COPY");
    for (const Column& c : shape.keys)
        pair.getKeyColumnPairs().append(columnPair(c));
    for (const Column& c : shape.compares)
        pair.getLiteralColumnPairs().append(columnPair(c));
    for (const Column& c : shape.hashes)
        pair.getHashColumnPairs().append(columnPair(c));
    return pair;
}

// The table as an agent describes it (keys, compared, hashed columns in that
// order), fitted to the pair.
inline TableInfo tableOf(const PairShape& shape, const QVComparePair& pair, bool isSource)
{
    TableInfo table(isSource ? "ORDERS" : "ORDERS_COPY");
    table.setSource(isSource);
    int position = 0;
    for (const std::vector<Column>* list : {&shape.keys, &shape.compares, &shape.hashes})
        for (const Column& c : *list) {
            ColumnInfo column(c.name);
            column.setPosition(position++);
            column.setTypeNum(1);
            column.setTypeName("VARCHAR");
            table.getColumns().push_back(column);
        }
    table.load(isSource, pair);
    return table;
}

struct Record {
    int32_t optype;
    int32_t status;
    std::vector<unsigned char> source; // empty: no source row
    std::vector<unsigned char> target;
};

inline RowBuffer bufferOf(const std::vector<unsigned char>& row)
{
    if (row.empty())
        return RowBuffer();
    return RowBuffer(reinterpret_cast<const char*>(row.data()), int32_t(row.size()), 0);
}

// Writes an out-of-sync file of the records for the pair.
inline void writeOOSFile(const std::string& path, const PairShape& shape, const std::vector<Record>& records)
{
    const QVComparePair pair = pairOf(shape);
    const WorkItem item(pair);
    COOSFileOutput output(path, false);
    ASSERT_TRUE(output.open()) << output.getErrorText();
    ASSERT_TRUE(output.writePad(OOSStatusHeader()));
    ASSERT_TRUE(output.writeTableMetadata(item, tableOf(shape, pair, true)));
    ASSERT_TRUE(output.writeTableMetadata(item, tableOf(shape, pair, false)));
    ASSERT_TRUE(output.writeComparePairInfo(item));
    for (const Record& r : records)
        ASSERT_TRUE(output.write(r.optype, r.status, 0, 1700000000, bufferOf(r.source), bufferOf(r.target), 0));
    ASSERT_TRUE(output.close());
}

// The three header documents as the file holds them, one after the other.
inline std::string headerDocuments(const std::string& path)
{
    COOSFileInput file(path);
    COOSInput input(file);
    EXPECT_TRUE(input.open());
    const COOSInputFileHeader header = input.readHeader();
    EXPECT_FALSE(header.hasError());
    input.close();
    return header.getSourceMetadata() + header.getTargetMetadata() + header.getComparePairInfo();
}

inline bool wellFormed(const std::string& path)
{
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr)
        return false;
    xmlFreeDoc(doc);
    return true;
}

// Names of the files in a folder, sorted.
inline std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace oosxmltest
