// Out-of-sync records own copies of their rows; the names of the optypes.
#include <gtest/gtest.h>

#include <string>

#include "app/korvessa2_0/engine/OOSRec.h"

namespace {

TEST(OOSRec, KeepsItsOwnCopiesOfBothRows)
{
    char source[] = "S1234";
    OOSRec rec(1, 1, 0, 1700000000123LL, RowBuffer(source, 5, 0), RowBuffer(), 0);
    source[0] = 'X'; // the record does not see later changes of the producer's bytes
    OOSRowBuffer row = rec.getSourceRow();
    ASSERT_EQ(5, row.getLength());
    EXPECT_EQ("S1234", std::string(row.getData(), 5));
    EXPECT_EQ(0, row.getFlag());
    EXPECT_EQ(nullptr, rec.getTargetRow().getData());
    EXPECT_EQ(0, rec.getTargetRow().getLength());
    EXPECT_EQ(1, rec.getTargetRow().getFlag());
    EXPECT_EQ(1700000000123LL, rec.getTime());
    EXPECT_EQ(1, rec.getOptype());
    EXPECT_EQ(1, rec.getStatus());
    EXPECT_EQ(0, rec.getReserved());
    EXPECT_EQ(0, rec.getFlag());

    // A view of the record's row lives as long as the record.
    OOSRec copy = rec;
    RowBuffer view(copy.getSourceRow());
    EXPECT_EQ(5, view.getLength());
    EXPECT_EQ('S', view.getData()[0]);
}

TEST(OOSRec, OptypeNames)
{
    const char* const names[] = {"rows match", "missing update", "missing delete", "missing insert"};
    const char* const shortNames[] = {"match", "update", "delete", "insert"};
    for (int32_t optype = 0; optype < 4; ++optype) {
        EXPECT_STREQ(names[optype], optypeName(optype));
        EXPECT_STREQ(shortNames[optype], optypeShortName(optype));
    }
    EXPECT_STREQ("unknown optype", optypeName(4));
    EXPECT_STREQ("unknown optype", optypeName(-1));
}

} // namespace
