// The in-memory compare pair: NonStop setting ids, status, qualified names,
// shared bodies, profile and repository connection moves, defaults.
#include <gtest/gtest.h>

#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePairImp.h"
#include "support/SharedConnection.h"

namespace {

using P = QVComparePair;

// Setting ids 1101 to 1111 map to attributes 1 to 11 by taking away 1100, and back by adding it;
// for example 1109 gives 9, EnscribeInfoExpandDDLMaxColNameLen. Every other id tried, including
// the bare attribute numbers and negatives, gives NoEnscribeInfoAttribute. Attributes outside 1 to
// 11 map back to 0.
TEST(QVComparePairMapping, EnscribeInfoIds)
{
    for (int a = 1; a <= 11; ++a) {
        EXPECT_EQ(P::toEnscribeInfoAttribute(1100 + a), a);
        EXPECT_EQ(P::fromEnscribeInfoAttribute(a), 1100 + a);
    }
    EXPECT_EQ(P::toEnscribeInfoAttribute(1109), P::EnscribeInfoExpandDDLMaxColNameLen);
    for (int id : {1100, 1112, 0, 1, 11, -1101})
        EXPECT_EQ(P::toEnscribeInfoAttribute(id), P::NoEnscribeInfoAttribute) << id;
    for (int a : {0, 12, -1})
        EXPECT_EQ(P::fromEnscribeInfoAttribute(a), 0) << a;
    // Every value tried is reported as a string attribute, whether or not it is in range.
    for (int a : {0, 1, 9, 10, 11, 12, -5})
        EXPECT_TRUE(P::isStringEnscribeInfoAttribute(a)) << a;
}

// QVEnscribeInfo behaves as a map keyed by attribute. Inserting a key that is already present
// reports false in .second and keeps the first text, so replacing a text has to go through find.
TEST(QVComparePairTest, EnscribeInfoInsertKeepsThePresentText)
{
    P::QVEnscribeInfo info;
    EXPECT_TRUE(info.insert(P::EnscribeInfoRecord, "R1").second);
    EXPECT_FALSE(info.insert(P::EnscribeInfoRecord, "R2").second);
    EXPECT_EQ(info.find(P::EnscribeInfoRecord)->second, "R1");
    info.find(P::EnscribeInfoRecord)->second = "R3"; // the way to replace
    EXPECT_EQ(info.find(P::EnscribeInfoRecord)->second, "R3");
    EXPECT_EQ(info.size(), 1u);
    EXPECT_TRUE(info.find(P::EnscribeInfoAltKey) == info.end());

    P::QVEnscribeInfo copy = info; // a copy is independent
    copy.insert(P::EnscribeInfoAltKey, "K");
    EXPECT_EQ(info.size(), 1u);
}

// setStatus keeps only the low two bits of its argument: 6 (binary 110) keeps 2, 4 keeps 0, and -1
// and 7 keep 3. Every call also stamps the validation date later than the old date set just before
// it.
TEST(QVComparePairTest, SetStatusKeepsTwoBitsAndStampsTheValidationDate)
{
    P pair;
    const RWDateTime old(2001, 1, 1);
    struct Case {
        int32_t in;
        int32_t held;
    } cases[] = {{6, 2}, {0, 0}, {3, 3}, {4, 0}, {-1, 3}, {7, 3}};
    for (const Case& c : cases) {
        pair.setValidationDate(old);
        pair.setStatus(c.in);
        EXPECT_EQ(pair.getStatus(), c.held) << c.in;
        EXPECT_TRUE(pair.getValidationDate().isValid());
        EXPECT_GT(pair.getValidationDate().milliSeconds(), old.milliSeconds()) << c.in;
    }
}

// With no catalog names, a qualified name is schema.table. Once catalogs are set, the expected
// names drop the schema: the source gives just T, and the target, whose catalog is the Enscribe
// one, gives its table name exactly as written.
TEST(QVComparePairTest, QualifiedTableNames)
{
    P pair;
    pair.setSrcSchemaName("S");
    pair.setSrcTableName("T");
    pair.setTargSchemaName("TS");
    pair.setTargTableName("TT");
    EXPECT_EQ(pair.getSrcQualifiedTableName(), "S.T");
    EXPECT_EQ(pair.getTargQualifiedTableName(), "TS.TT");
    pair.setSrcCatalogName("C");
    pair.setTargCatalogName("Enscribe...");
    pair.setTargTableName("\\SYS.$DATA.VOL.FILE");
    EXPECT_EQ(pair.getSrcQualifiedTableName(), "T");
    EXPECT_EQ(pair.getTargQualifiedTableName(), "\\SYS.$DATA.VOL.FILE");
}

// A new pair has zero ids and status, every flag off, empty lists and maps, valid create, modify
// and validation dates, a null delta start time and a valid profile.
TEST(QVComparePairTest, NewPairDefaults)
{
    P pair;
    EXPECT_EQ(pair.getName(), "");
    EXPECT_EQ(pair.getId(), 0);
    EXPECT_EQ(pair.getGroupId(), 0);
    EXPECT_EQ(pair.getStatus(), 0);
    EXPECT_FALSE(pair.isEnabled());
    EXPECT_FALSE(pair.isPkeySystemMapped() || pair.isColsSystemMapped());
    EXPECT_FALSE(pair.hasSrcPartitions() || pair.hasTargPartitions());
    EXPECT_FALSE(pair.hasSrcEnscribeInfo() || pair.hasTargEnscribeInfo());
    EXPECT_EQ(pair.getModifyDateHash(), 0u);
    EXPECT_TRUE(pair.getCreateDate().isValid());
    EXPECT_TRUE(pair.getModifyDate().isValid());
    EXPECT_TRUE(pair.getValidationDate().isValid());
    EXPECT_EQ(pair.getDeltaRunId(), 0);
    EXPECT_TRUE(pair.getDeltaStartTime().isNull());
    EXPECT_FALSE(pair.getDeltaProcessingEnabled());
    EXPECT_EQ(pair.getKeyColumnPairs().size() + pair.getHashColumnPairs().size() + pair.getLiteralColumnPairs().size() +
                  pair.getOmittedColumns().size(),
              0u);
    EXPECT_TRUE(pair.getSrcWhereClauses().empty() && pair.getTargEnscribePartitions().empty());
    EXPECT_TRUE(pair.getDeltaPartitions().empty());
    EXPECT_TRUE(pair.getProfile().isValid());
}

// Copy construction and assignment both share the original's body. A change made through any of
// the three handles, including one made through a returned list or map, is seen through all three.
TEST(QVComparePairTest, CopiesShareOneBody)
{
    P original;
    P copy(original);
    P assigned;
    assigned = original;
    original.setName("cp");
    copy.setSrcTableName("T");
    assigned.getKeyColumnPairs().append(QVColumnPair());
    copy.getSrcEnscribeInfo().insert(P::EnscribeInfoDictionary, "D");
    for (const P* p : {&original, &copy, &assigned}) {
        EXPECT_EQ(p->getName(), "cp");
        EXPECT_EQ(p->getSrcTableName(), "T");
        EXPECT_EQ(p->getKeyColumnPairs().size(), 1u);
        EXPECT_EQ(p->getSrcEnscribeInfo().size(), 1u);
    }
}

// holders() counts the handles on the connection. Setting it on the pair adds two (1 + 2 = 3) and
// keeps the same profile, and building a second pair on it adds two more (3 + 2 = 5).
TEST(QVComparePairTest, SetDBConnectionAlsoMovesTheProfile)
{
    SharedConnection connection;
    P pair;
    QVProfile before = pair.getProfile();
    pair.setDBConnection(connection);
    EXPECT_EQ(connection.holders(), 3u); // this handle, the pair and its profile
    EXPECT_TRUE(pair.getProfile() == before); // the same profile, moved
    P other(connection);
    EXPECT_EQ(connection.holders(), 5u); // a new pair's profile is made on it too
}

// setProfile keeps the handle it is given, so a description set later on the caller's profile is
// seen through the pair, and the two compare equal.
TEST(QVComparePairTest, ProfileIsSharedNotCopied)
{
    P pair;
    QVProfile profile;
    profile.setName("p1");
    pair.setProfile(profile);
    profile.setDescription("later");
    EXPECT_EQ(pair.getProfile().getName(), "p1");
    EXPECT_EQ(pair.getProfile().getDescription(), "later");
    EXPECT_TRUE(pair.getProfile() == profile);
}

// The delta list stores handles, so a partition id set on the record after push_back is seen in
// the list.
TEST(QVComparePairTest, DeltaPartitionsShareTheirRecords)
{
    P pair;
    QVComparePairDeltas record;
    pair.getDeltaPartitions().push_back(record);
    record.setPartitionId(4);
    EXPECT_EQ(pair.getDeltaPartitions().front().getPartitionId(), 4);
}

// flagText maps each Yes flag to "Y", the No flags to "N", the three source flags to "S" and the
// three target flags to "T".
TEST(QVComparePairImpTest, FlagTexts)
{
    using I = QVComparePairImp;
    for (I::FlagText yes : {I::ColumnsKeyYes, I::ColumnsHashYes, I::ColumnsLiteralYes, I::ColumnsOmitYes,
                            I::FormatsKeyYes, I::FormatsHashYes, I::FormatsLiteralYes})
        EXPECT_EQ(I::flagText(yes), "Y") << yes;
    for (I::FlagText no : {I::ColumnsKeyNo, I::ColumnsOmitNo, I::FormatsLiteralNo})
        EXPECT_EQ(I::flagText(no), "N") << no;
    for (I::FlagText s : {I::FormatsSource, I::EnscribeInfoSource, I::PartitionInfoSource})
        EXPECT_EQ(I::flagText(s), "S") << s;
    for (I::FlagText t : {I::FormatsTarget, I::EnscribeInfoTarget, I::PartitionInfoTarget})
        EXPECT_EQ(I::flagText(t), "T") << t;
}

} // namespace
