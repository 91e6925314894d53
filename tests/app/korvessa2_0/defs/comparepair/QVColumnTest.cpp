// Columns, column pairs, their lists and the two kinds of partition.
#include <gtest/gtest.h>

#include "app/korvessa2_0/defs/comparepair/QVColumnImp.h"
#include "app/korvessa2_0/defs/comparepair/QVColumnPairs.h"
#include "app/korvessa2_0/defs/comparepair/QVColumns.h"
#include "app/korvessa2_0/defs/comparepair/QVEnscribePartition.h"
#include "app/korvessa2_0/defs/comparepair/QVWhereClause.h"

namespace {

// Checks every field a freshly made column holds: empty datatype and timezone, datatype number
// 3000, no format, and -1 for both precision and scale; only the name depends on the constructor.
void expectNewColumn(const QVColumn& column, const std::string& name)
{
    EXPECT_EQ(column.getName(), name);
    EXPECT_EQ(column.getDatatype(), "");
    EXPECT_EQ(column.getDatatypeNumber(), 3000);
    EXPECT_EQ(column.getFormat(), QVFormat::None);
    EXPECT_EQ(column.getPrecision(), -1);
    EXPECT_EQ(column.getScale(), -1);
    EXPECT_EQ(column.getTimezone(), "");
}

TEST(QVColumnTest, NewColumns)
{
    // Both column constructors and both columns of a default pair start in the same state.
    expectNewColumn(QVColumn(), "");
    expectNewColumn(QVColumn("ID"), "ID");
    QVColumnPair pair;
    expectNewColumn(pair.getSrc(), "");
    expectNewColumn(pair.getTarg(), "");
    // The two columns of a new pair have equal fields yet compare unequal, so == here does not
    // compare field values.
    EXPECT_FALSE(pair.getSrc() == pair.getTarg());
}

// A column body of the engine's kind: the seven fields copied, then its own.
class EngineColumnImp : public QVColumnImp {
public:
    // The base constructor copies the column's seven fields into the members that fields() reads
    // back.
    explicit EngineColumnImp(const QVColumn& column) : QVColumnImp(column) { }
    std::string fields() const
    {
        // Joins the seven fields with '|' so that one comparison covers all of them; the format is
        // written as its integer value.
        return name_ + "|" + datatype_ + "|" + std::to_string(datatypeNumber_) + "|" + std::to_string(format_) + "|" +
               std::to_string(precision_) + "|" + std::to_string(scale_) + "|" + timezone_;
    }
    int32_t extra = 7;
};

// A body copy must keep the values it was made from. Renaming the column and changing its scale
// afterwards leave AMOUNT and scale 2 in the copy, and QVFormat::Number reads as 15.
TEST(QVColumnTest, BodyCopyIsIndependent)
{
    QVColumn column("AMOUNT");
    column.setDatatype("NUMBER");
    column.setDatatypeNumber(2);
    column.setFormat(QVFormat::Number);
    column.setPrecision(10);
    column.setScale(2);
    column.setTimezone("UTC");

    EngineColumnImp copy(column);
    column.setName("CHANGED");
    column.setScale(4);
    EXPECT_EQ(copy.fields(), "AMOUNT|NUMBER|2|15|10|2|UTC");
    EXPECT_EQ(copy.extra, 7);
}

// A pair holds the columns it was built with, not copies. A change made through either handle is
// seen through the other, in both directions.
TEST(QVColumnTest, PairsShareTheirColumns)
{
    QVColumn src("A");
    QVColumn targ("B");
    QVColumnPair pair(src, targ);
    src.setFormat(QVFormat::String);
    EXPECT_EQ(pair.getSrc().getFormat(), QVFormat::String);
    pair.getTarg().setName("C");
    EXPECT_EQ(targ.getName(), "C");
}

// Pair lists hand out references to the pairs they store, and copying a list copies handles to
// those pairs, not the pairs themselves.
TEST(QVColumnTest, PairListsHandOutTheListedPairs)
{
    QVColumnPairs pairs;
    pairs.append(QVColumnPair(QVColumn("K1"), QVColumn("K1")));
    pairs.resize(3);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs.at(0).getSrc().getName(), "K1");
    // Grown pairs are distinct, each with its own empty columns.
    EXPECT_FALSE(pairs.at(1) == pairs.at(2));
    EXPECT_FALSE(pairs.at(1).getSrc() == pairs.at(2).getSrc());
    // back() returns the stored pair, so renaming its source column shows up at index 2.
    pairs.back().getSrc().setName("LAST");
    EXPECT_EQ(pairs.at(2).getSrc().getName(), "LAST");

    QVColumnPairs copy = pairs;
    // Pair 0 in the copy and in the original share one body, so setting T through the copy's pair
    // changes the original's target.
    QVColumnPair taken = copy.at(0);
    taken.getTarg().setName("T");
    EXPECT_EQ(pairs.at(0).getTarg().getName(), "T");

    std::vector<std::string> names;
    for (const QVColumnPair& p : pairs)
        names.push_back(p.getSrc().getName());
    EXPECT_EQ(names, (std::vector<std::string>{"K1", "", "LAST"}));
    // Shrinking to zero empties only this list; the copy still holds its three handles.
    pairs.resize(0);
    EXPECT_EQ(pairs.size(), 0u);
    EXPECT_EQ(copy.size(), 3u);
}

TEST(QVColumnTest, ColumnListKeepsInsertionOrder)
{
    QVColumns columns;
    columns.append(QVColumn("Z"));
    columns.append(QVColumn("A"));
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns.begin()->getName(), "Z");
    // begin() gives an iterator that supports +1, and the order of the columns follows their
    // appends.
    EXPECT_EQ((columns.begin() + 1)->getName(), "A");
}

// A new Enscribe partition is ASCII and empty, and either key on its own makes it non-empty.
// Copies of a partition, and of a where clause, share one body, so a change made through the copy
// shows in the original.
TEST(QVPartitionTest, NewPartitionsAndEmptiness)
{
    QVEnscribePartition partition;
    EXPECT_TRUE(partition.isAscii());
    EXPECT_TRUE(partition.isEmpty());
    EXPECT_EQ(partition.getName(), "");
    partition.setEndKey("z");
    EXPECT_FALSE(partition.isEmpty());
    partition.setEndKey("");
    partition.setStartKey("a");
    EXPECT_FALSE(partition.isEmpty());
    QVEnscribePartition copy = partition;
    copy.setAscii(false);
    EXPECT_FALSE(partition.isAscii());

    QVWhereClause clause;
    EXPECT_EQ(clause.getWhereClause(), "");
    EXPECT_EQ(clause.getName(), "");
    QVWhereClause other = clause;
    other.setWhereClause("ID < 10");
    other.setName("low");
    EXPECT_EQ(clause.getWhereClause(), "ID < 10");
    EXPECT_EQ(clause.getName(), "low");
}

} // namespace
