// The in-memory profile: setting numbers, storage kinds, values, shared
// bodies, and the argument checks that answer before the repository is used.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"

namespace {

// Service ids come in blocks that map onto consecutive setting numbers. For example, 301 to 307
// map to 8 to 14, so 307 becomes 8 + (307 − 301) = 14. Ids outside every block map to 0, such as
// 208, 300, 1011 and negative ids.
TEST(QVProfileMapping, ServiceIdsAndSettings)
{
    struct Case {
        int serviceId;
        int attribute;
    } cases[] = {{201, 1},  {207, 7},  {301, 8},   {307, 14},  {403, 17},  {502, 19},  {606, 25}, {712, 37},
                 {802, 39}, {907, 46}, {1001, 47}, {1010, 56}, {1301, 57}, {1303, 59}, {208, 0},  {300, 0},
                 {1011, 0}, {1300, 0}, {0, 0},     {-201, 0},  {1304, 0},  {200, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(QVProfile::toAttribute(c.serviceId), c.attribute) << c.serviceId;
        // The reverse mapping is checked only for real settings, since 0 has no single id.
        if (c.attribute) {
            EXPECT_EQ(QVProfile::fromAttribute(c.attribute), c.serviceId) << c.attribute;
        }
    }
    // Any setting number outside 1 to 59 maps back to 0.
    EXPECT_EQ(QVProfile::fromAttribute(0), 0);
    EXPECT_EQ(QVProfile::fromAttribute(60), 0);
    EXPECT_EQ(QVProfile::fromAttribute(-1), 0);
}

// Ids rise with the setting number, so iterating settings in order gives the same order as
// PARAM_ID in the detail table.
TEST(QVProfileMapping, EverySettingRoundTripsInAscendingOrder)
{
    int previous = 0;
    for (int a = 1; a <= 59; ++a) {
        int id = QVProfile::fromAttribute(a);
        EXPECT_GT(id, previous) << a;
        EXPECT_EQ(QVProfile::toAttribute(id), a);
        previous = id;
    }
}

TEST(QVProfileMapping, StorageKinds)
{
    // Anything outside 1 to 59 counts as a string setting, including 0, 60 and negative numbers.
    for (int a : {0, 1, 3, 8, 15, 28, 38, 40, 47, 56, 57, 60, 1000, -3})
        EXPECT_TRUE(QVProfile::isStringAttribute(a)) << a;
    for (int a : {2, 4, 7, 16, 22, 26, 41, 46, 49, 58, 59})
        EXPECT_FALSE(QVProfile::isStringAttribute(a)) << a;
    int strings = 0;
    for (int a = 1; a <= 59; ++a)
        strings += QVProfile::isStringAttribute(a);
    // 24 of the 59 settings are strings, so the other 35 are integers.
    EXPECT_EQ(strings, 24);
}

// Leading blanks and one sign are read, then digits up to the first non-digit, and text with no
// digits gives 0. "- 3" is 0 because a blank follows the sign, and values beyond 32 bits are
// clamped to the nearest limit.
TEST(QVProfileValueTest, IntegerValueReadsAsAtoi)
{
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"12", 12},
                 {"12abc", 12},
                 {"  -7", -7},
                 {"+5", 5},
                 {"abc", 0},
                 {"", 0},
                 {"- 3", 0},
                 {"\t42 ", 42},
                 {"2147483647", 2147483647},
                 {"-2147483648", INT32_MIN},
                 {"99999999999999999999", INT32_MAX},
                 {"-99999999999999999999", INT32_MIN}};
    for (const Case& c : cases)
        EXPECT_EQ(QVProfileValue(c.text, false).getIntValue(), c.value) << c.text;
}

TEST(QVProfileValueTest, DefaultsAndCopies)
{
    // A default-made value is empty and not marked default.
    QVProfileValue empty;
    EXPECT_EQ(empty.getValue(), "");
    EXPECT_FALSE(empty.isDefault());
    QVProfileValue v("x", true);
    QVProfileValue copy = v;
    EXPECT_EQ(copy.getValue(), "x");
    EXPECT_TRUE(copy.isDefault());
    // Self-assignment keeps the value.
    copy = copy;
    EXPECT_EQ(copy.getValue(), "x");
}

TEST(QVProfileTest, NewProfileIsEmpty)
{
    RWDateTime before = RWDateTime::now();
    QVProfile p;
    EXPECT_EQ(p.getName(), "");
    EXPECT_EQ(p.getDescription(), "");
    EXPECT_EQ(p.getId(), 0);
    EXPECT_EQ(p.getModifyDateHash(), 0u);
    EXPECT_EQ(p.size(), 0u);
    EXPECT_FALSE(p.isDetailsLoaded());
    // Both dates are taken at construction, so they are no earlier than a time read just before.
    EXPECT_GE(p.getCreateDate(), before);
    EXPECT_GE(p.getModifyDate(), before);
}

TEST(QVProfileTest, GetValueOfAMissingSettingAddsNothing)
{
    QVProfile p;
    // Reading a setting that is not held returns an empty, non-default value and inserts nothing.
    QVProfileValue v = p.getValue(QVProfile::SortMem);
    EXPECT_EQ(v.getValue(), "");
    EXPECT_FALSE(v.isDefault());
    EXPECT_EQ(p.size(), 0u);
}

TEST(QVProfileTest, SetValueReplacesAndIteratesInSettingOrder)
{
    QVProfile p;
    p.setValue(QVProfile::ProfileGeneralMaxParallelCompares, QVProfileValue("4", false));
    // In memory the default flag is kept as given; it is ignored only when the value is stored.
    p.setValue(QVProfile::SortMem, QVProfileValue("100", true));
    p.setValue(QVProfile::SortMem, QVProfileValue("200", false));
    p.setValue(QVProfile::InitCompRptDtls, QVProfileValue("full", false));
    EXPECT_EQ(p.size(), 3u);
    EXPECT_EQ(p.getValue(QVProfile::SortMem).getValue(), "200");
    EXPECT_FALSE(p.getValue(QVProfile::SortMem).isDefault());
    std::vector<int> order;
    for (const auto& entry : static_cast<const QVProfile&>(p))
        order.push_back(entry.first);
    // Iteration follows the setting number, not insertion order: InitCompRptDtls 1, SortMem 41,
    // ProfileGeneralMaxParallelCompares 59.
    EXPECT_EQ(order, (std::vector<int>{1, 41, 59}));
}

TEST(QVProfileTest, CopiesShareOneBodyAndNewProfilesDoNot)
{
    QVProfile a;
    // A copy shares one body with its source, so every change made through b shows in a.
    QVProfile b = a;
    QVProfile c;
    b.setName("shared");
    b.setDescription("seen by both");
    b.setId(9);
    b.setModifyDateHash(77);
    b.setValue(QVProfile::TimerStats, QVProfileValue("true", false));
    EXPECT_EQ(a.getName(), "shared");
    EXPECT_EQ(a.getDescription(), "seen by both");
    EXPECT_EQ(a.getId(), 9);
    EXPECT_EQ(a.getModifyDateHash(), 77u);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(c.getName(), "");
    EXPECT_EQ(c.size(), 0u);
    // Assignment joins c to that shared body, so renaming c renames b too.
    c = a;
    c.setName("third");
    EXPECT_EQ(b.getName(), "third");
}

// Checks made before the repository is touched; a default-made profile holds
// a connection that is not valid, so anything that passes them answers 6.
TEST(QVProfileTest, ArgumentChecksBeforeTheRepository)
{
    // Each case runs op on a fresh default-made profile after setup, expecting the status.
    struct Case {
        const char* what;
        std::function<int(QVProfile&)> op;
        std::function<void(QVProfile&)> setup;
        int status;
    } cases[] = {
        {"create without name", [](QVProfile& p) { return p.create(); }, [](QVProfile&) {}, 5},
        {"create with id", [](QVProfile& p) { return p.create(); },
         [](QVProfile& p) {
             p.setName("a");
             p.setId(3);
         },
         5},
        {"create with change token", [](QVProfile& p) { return p.create(); },
         [](QVProfile& p) {
             p.setName("a");
             p.setModifyDateHash(1);
         },
         5},
        {"create, no repository", [](QVProfile& p) { return p.create(); }, [](QVProfile& p) { p.setName("a"); }, 6},
        {"load by empty name", [](QVProfile& p) { return p.load(true, true); }, [](QVProfile&) {}, 4},
        {"load by id 0", [](QVProfile& p) { return p.load(false, false); }, [](QVProfile&) {}, 5},
        {"load by name, no repository", [](QVProfile& p) { return p.load(true, false); },
         [](QVProfile& p) { p.setName("a"); }, 6},
        {"load by id, no repository", [](QVProfile& p) { return p.load(false, true); },
         [](QVProfile& p) { p.setId(4); }, 6},
        {"update without name", [](QVProfile& p) { return p.update(); }, [](QVProfile&) {}, 5},
        {"update, no repository", [](QVProfile& p) { return p.update(); }, [](QVProfile& p) { p.setName("a"); }, 6},
        {"remove without name", [](QVProfile& p) { return p.remove(); }, [](QVProfile&) {}, 5},
        {"remove $system-default", [](QVProfile& p) { return p.remove(); },
         [](QVProfile& p) { p.setName("$system-default"); }, 3},
        {"remove $default", [](QVProfile& p) { return p.remove(); }, [](QVProfile& p) { p.setName("$default"); }, 3},
        {"remove $Default (names are exact)", [](QVProfile& p) { return p.remove(); },
         [](QVProfile& p) { p.setName("$Default"); }, 6},
        // Texts longer than their repository columns.
        {"create with a 256-character name", [](QVProfile& p) { return p.create(); },
         [](QVProfile& p) { p.setName(std::string(256, 'n')); }, 5},
        {"create with a 255-character name, no repository", [](QVProfile& p) { return p.create(); },
         [](QVProfile& p) { p.setName(std::string(255, 'n')); }, 6},
        {"create with 255 two-byte characters, no repository", [](QVProfile& p) { return p.create(); },
         [](QVProfile& p) {
             // 255 two-byte characters make 510 bytes. A 6 rather than a 5 shows that the name
             // limit counts characters, not bytes.
             p.setName([] {
                 std::string s;
                 for (int i = 0; i < 255; ++i)
                     s += "\xc3\xa9";
                 return s;
             }());
         },
         6},
        {"create with a 2001-character description", [](QVProfile& p) { return p.create(); },
         [](QVProfile& p) {
             p.setName("a");
             p.setDescription(std::string(2001, 'd'));
         },
         5},
        {"update with a 4001-character setting", [](QVProfile& p) { return p.update(); },
         [](QVProfile& p) {
             p.setName("a");
             p.setValue(QVProfile::SourceTempDirectory, QVProfileValue(std::string(4001, 'v'), false));
         },
         5},
        {"update with a 2001-character description", [](QVProfile& p) { return p.update(); },
         [](QVProfile& p) {
             p.setName("a");
             p.setDescription(std::string(2001, 'd'));
         },
         5},
    };
    for (const Case& c : cases) {
        QVProfile p;
        c.setup(p);
        EXPECT_EQ(c.op(p), c.status) << c.what;
    }
}

} // namespace
