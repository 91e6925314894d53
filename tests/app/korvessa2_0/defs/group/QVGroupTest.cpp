// The in-memory group: defaults, shared bodies, connections held by handle,
// and the repository connection reaching both connections.
#include <gtest/gtest.h>

#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/defs/group/QVGroupImp.h"
#include "support/SharedConnection.h"

namespace {

// A default group has empty text, zero ids and counts, valid dates and no compare pairs; its
// source and target are distinct connection objects even though both start out alike.
TEST(QVGroupTest, NewGroupDefaults)
{
    QVGroup group;
    EXPECT_EQ(group.getName(), "");
    EXPECT_EQ(group.getDescription(), "");
    EXPECT_EQ(group.getId(), 0);
    EXPECT_EQ(group.getNumComparePairs(), 0);
    EXPECT_EQ(group.getModifyDateHash(), 0u);
    EXPECT_TRUE(group.getCreateDate().isValid());
    EXPECT_TRUE(group.getModifyDate().isValid());
    EXPECT_EQ(group.comparePairsSize(), 0u);
    EXPECT_TRUE(group.comparePairsBegin() == group.comparePairsEnd());
    EXPECT_FALSE(group.getSrcConnection() == group.getTargConnection());
    EXPECT_EQ(group.getSrcConnection().getId(), 0);
}

// Copy construction and assignment share one body, so a setter called through any of the three
// handles, including one on a connection reached through it, shows through all of them.
TEST(QVGroupTest, CopiesAndBodyHandlesShareOneBody)
{
    QVGroup original;
    QVGroup copy(original);
    QVGroup assigned;
    assigned = original;
    original.setName("g1");
    copy.setDescription("d");
    assigned.setNumComparePairs(3);
    original.getSrcConnection().setName("src");
    original.setStatus(2);
    for (const QVGroup* g : {&original, &copy, &assigned}) {
        EXPECT_EQ(g->getName(), "g1");
        EXPECT_EQ(g->getDescription(), "d");
        EXPECT_EQ(g->getNumComparePairs(), 3);
        EXPECT_EQ(g->getSrcConnection().getName(), "src");
    }
}

TEST(QVGroupTest, SetConnectionSharesTheGivenBody)
{
    QVGroup group;
    QVConnection target;
    // The group keeps the caller's connection body, not a copy, so a change made to target
    // afterwards is seen through the group.
    group.setTargConnection(target);
    target.setType("sarvex");
    EXPECT_EQ(group.getTargConnection().getType(), "sarvex");
    EXPECT_TRUE(group.getTargConnection() == target);
}

TEST(QVGroupTest, RepositoryConnectionReachesBothConnections)
{
    SharedConnection connection;
    QVGroup group;
    QVConnection src = group.getSrcConnection();
    group.setDBConnection(connection);
    // Setting the repository connection hands it to the group and to both of its connections,
    // which gives four holders in all.
    EXPECT_EQ(connection.holders(), 4u); // this handle, the group and both connections
    EXPECT_TRUE(group.getDBConnection() == connection);
    // The source handle taken earlier still compares equal, so the connection was updated in place
    // and not replaced.
    EXPECT_TRUE(group.getSrcConnection() == src); // the same connection, moved

    SharedConnection other;
    QVGroup made(other);
    EXPECT_EQ(other.holders(), 4u); // a new group's connections are made on it too
}

} // namespace
