// The setting numbers of user preferences and their service ids.
#include <gtest/gtest.h>

#include "app/korvessa2_0/defs/userprefs/QVUserPreference.h"

namespace {

using U = QVUserPreference;

TEST(QVUserPreference, SettingsAndServiceIds)
{
    // Attributes 1 to 6 map to wire 1701 to 1706, that is attribute plus 1700. Wire 1707 is
    // skipped, so attributes 7 to 9 map to 1708 to 1710, attribute plus 1701.
    struct Case {
        int attribute;
        int32_t wireId;
        bool isString;
    } cases[] = {
        {1, 1701, false}, {2, 1702, false}, {3, 1703, true}, {4, 1704, true}, {5, 1705, true},
        {6, 1706, false}, {7, 1708, true},  {8, 1709, true}, {9, 1710, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U::fromAttribute(c.attribute), c.wireId) << c.attribute;
        EXPECT_EQ(U::toAttribute(c.wireId), c.attribute) << c.wireId;
        EXPECT_EQ(U::isStringAttribute(c.attribute), c.isString) << c.attribute;
    }
    // Numbers outside the table: no wire id, no setting, stored as text.
    for (int32_t wireId : {0, 1700, 1707, 1711, 1301, -1701})
        EXPECT_EQ(U::toAttribute(wireId), U::NoAttribute) << wireId;
    // An attribute outside 1 to 9 has no wire id and is treated as text.
    for (int attribute : {0, 10, -1}) {
        EXPECT_EQ(U::fromAttribute(attribute), 0) << attribute;
        EXPECT_TRUE(U::isStringAttribute(attribute)) << attribute;
    }
}

TEST(QVUserPreference, CopiesShareOneSetAndValuesAreReplaced)
{
    U first{DBConnection()};
    // The copy shares its set with first, so a name or value set through the copy is seen through
    // first. A second setValue for the same setting replaces the first, so the size stays 1.
    U copy = first;
    copy.setName("mine");
    copy.setValue(U::GeneralDefaultView, QVUserPreferenceValue("grid", true));
    copy.setValue(U::GeneralDefaultView, QVUserPreferenceValue("tree", false));
    EXPECT_EQ(first.getName(), "mine");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.begin()->second.getValue(), "tree");
    EXPECT_FALSE(first.begin()->second.isDefault());
    EXPECT_EQ(first.getId(), 0u);
    EXPECT_EQ(first.getVersion(), 0u);
    // On a connection that is not valid nothing is tried.
    EXPECT_EQ(first.create(), 5);
    EXPECT_EQ(first.load(true, true), 5);
    EXPECT_EQ(first.update(), 5);
    EXPECT_EQ(first.remove(), 5);
    EXPECT_EQ(first.load(false, true), 4); // by id 0
}

} // namespace
