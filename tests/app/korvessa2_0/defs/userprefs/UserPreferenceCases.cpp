// User-preference create, load, update, remove and list on a fresh repository
// of each kind.
#include "UserPreferenceCases.h"

#include <chrono>
#include <list>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/korvessa2_0/defs/userprefs/QVUserPreference.h"
#include "app/korvessa2_0/defs/userprefs/QVUserPreferenceList.h"
#include "support/RepositoryTestSupport.h"

namespace {

using U = QVUserPreference;

// Expected or read-back form of one USER_PREFERENCE_DETAILS row. The defaults describe an empty
// row whose STR_VAL is NULL. PARAM_TYPE is compared as stored, trailing blank included, so "I "
// never equals "I".
struct Row {
    int32_t paramId = 0;
    int32_t subId = -1;
    std::string type;
    int64_t intVal = 0;
    bool strNull = true;
    std::string str;

    // Field-wise equality lets whole vectors of rows go through EXPECT_EQ. A NULL text and an
    // empty text differ only through strNull, since both are compared.
    bool operator==(const Row& o) const
    {
        return paramId == o.paramId && subId == o.subId && type == o.type && intVal == o.intVal &&
               strNull == o.strNull && str == o.str;
    }
};

// gtest prints a row this way when a comparison fails. NULL is shown unquoted so it reads apart
// from an empty string.
std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << "(" << r.paramId << ", " << r.subId << ", '" << r.type << "', " << r.intVal << ", "
              << (r.strNull ? std::string("NULL") : "'" + r.str + "'") << ")";
}

Row intRow(int32_t paramId, int64_t value)
{
    // Integer settings are expected with sub-id 0, kind "I " and a NULL STR_VAL.
    return {paramId, 0, "I ", value, true, ""};
}
Row strRow(int32_t paramId, const std::string& text)
{
    // An empty text is expected to be stored as NULL. strRow(1710, "") gives strNull true, while
    // strRow(1703, "grid") gives strNull false.
    return {paramId, 0, "S ", 0, text.empty(), text};
}

// Reads every detail row of one set through a connection of its own, sorted by PARAM_ID, so the
// result can be matched against a literal vector in ascending id order. A read error fails the
// calling test but still returns the rows fetched so far.
std::vector<Row> detailRows(Persistence& p, uint32_t id)
{
    DBConnection c(p);
    RWDBTable t = c.table("USER_PREFERENCE_DETAILS");
    RWDBSelector s = c.selector();
    s << t["PARAM_ID"] << t["PARAM_SUBID"] << t["PARAM_TYPE"] << t["INT_VAL"] << t["STR_VAL"];
    s.where(t["USER_PREFERENCE_ID"] == id);
    s.orderBy(t["PARAM_ID"]);
    DBSelectorReader r = c.reader(s);
    std::vector<Row> rows;
    while (c.fetch(r) > 0) {
        Row row;
        row.paramId = r["PARAM_ID"].asInt();
        row.subId = r["PARAM_SUBID"].asInt();
        row.type = r["PARAM_TYPE"].asString();
        row.intVal = r["INT_VAL"].asInt64();
        row.strNull = r["STR_VAL"].isNull();
        row.str = r["STR_VAL"].asString();
        rows.push_back(row);
    }
    EXPECT_FALSE(c.hasError()) << c.getErrorMessage();
    return rows;
}

// NAME of every stored set, by id.
std::map<int64_t, std::string> storedSets(Persistence& p)
{
    DBConnection c(p);
    RWDBTable t = c.table("USER_PREFERENCES");
    RWDBSelector s = c.selector();
    s << t["USER_PREFERENCE_ID"] << t["NAME"];
    DBSelectorReader r = c.reader(s);
    std::map<int64_t, std::string> sets;
    while (c.fetch(r) > 0)
        sets[r["USER_PREFERENCE_ID"].asInt64()] = r["NAME"].asString();
    EXPECT_FALSE(c.hasError()) << c.getErrorMessage();
    return sets;
}

// Reads the id counter kept in USER_PREFERENCE_KEY. The last row fetched wins, and -1 comes back
// when the table has no row, which tells an emptied table from a counter of 0.
int64_t keyValue(Persistence& p)
{
    DBConnection c(p);
    RWDBTable t = c.table("USER_PREFERENCE_KEY");
    RWDBSelector s = c.selector();
    s << t["USER_PREFERENCE_ID"];
    DBSelectorReader r = c.reader(s);
    int64_t value = -1;
    while (c.fetch(r) > 0)
        value = r["USER_PREFERENCE_ID"].asInt64();
    return value;
}

// The values of a set as attribute -> text.
std::map<int, std::string> values(const U& preference)
{
    // Each value held must be a non-default one; the map keeps one text per attribute.
    std::map<int, std::string> result;
    for (const auto& [attribute, value] : preference) {
        EXPECT_FALSE(value.isDefault());
        result[attribute] = value.getValue();
    }
    return result;
}

// A preference bound to the connection with only its name set: no id, no version, no values.
U named(const DBConnection& c, const std::string& name)
{
    U preference(c);
    preference.setName(name);
    return preference;
}

// Returns create's status only; the object is a temporary, so the id it may get is not kept.
int createNamed(const DBConnection& c, const std::string& name)
{
    return named(c, name).create();
}

// The stored modification date moves on between two statements.
void letClockMove()
{
    // Called once, after the create and before the two loads whose versions the update test
    // compares.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

TEST_P(UserPreferenceCases, CreateAnswers)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    // Statuses as the test expects them: 0 for a new name, 1 for a name already stored, and 4 for
    // an empty or over-long name or for an object that already holds an id, whether loaded or set
    // by hand.
    EXPECT_EQ(createNamed(c, "alpha"), 0);
    EXPECT_EQ(createNamed(c, "alpha"), 1);
    EXPECT_EQ(createNamed(c, ""), 4);
    EXPECT_EQ(createNamed(c, std::string(256, 'n')), 4); // longer than NAME takes
    EXPECT_EQ(createNamed(c, "Alpha"), 0); // names compare exactly

    U loaded = named(c, "alpha");
    ASSERT_EQ(loaded.load(true, false), 0);
    loaded.setName("other");
    EXPECT_EQ(loaded.create(), 4);
    U withId = named(c, "other");
    withId.setId(9);
    EXPECT_EQ(withId.create(), 4);

    // Only the two creates that answered 0 took ids, 1 for "alpha" and 2 for "Alpha". The failed
    // creates left neither a set row nor a step of the key.
    EXPECT_EQ(storedSets(repo.persistence()), (std::map<int64_t, std::string>{{1, "alpha"}, {2, "Alpha"}}));
    EXPECT_EQ(keyValue(repo.persistence()), 2);
}

TEST_P(UserPreferenceCases, ValuesAreStoredByKindAndLoadedBack)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    U set = named(c, "mine");
    set.setValue(U::GeneralDisplayNumItems, QVUserPreferenceValue("25", false));
    set.setValue(U::GeneralDefaultView, QVUserPreferenceValue("grid", false));
    set.setValue(U::GeneralPollInterval, QVUserPreferenceValue("-5", false));
    set.setValue(U::GeneralDisplayFinishedJobsRange, QVUserPreferenceValue("5000000000", false));
    set.setValue(U::GeneralShowCharts, QVUserPreferenceValue("", false));
    // Values are stored one row per setting and read back ordered by PARAM_ID, not by the order
    // they were set. "-5" becomes an integer row of -5, "5000000000" keeps its full 64-bit value,
    // "grid" becomes a text row and the empty text a NULL text row.
    ASSERT_EQ(set.create(), 0);
    EXPECT_EQ(set.getId(), 1u);
    EXPECT_EQ(detailRows(repo.persistence(), 1),
              (std::vector<Row>{intRow(1701, -5), intRow(1702, 25), strRow(1703, "grid"), intRow(1706, 5000000000LL),
                                strRow(1710, "")}));

    // A row that is no setting is passed over.
    ASSERT_TRUE(repo.exec("INSERT INTO USER_PREFERENCE_DETAILS (USER_PREFERENCE_ID, PARAM_ID, "
                          "PARAM_SUBID, PARAM_TYPE, INT_VAL, STR_VAL) VALUES (1, 1707, 0, 'S ', 0, 'x')"));
    // Loading maps each stored row back to its attribute: 1701 gives 1, 1702 gives 2, 1703 gives
    // 3, 1706 gives 6 and 1710 gives 9. Integers come back as their decimal text.
    const std::map<int, std::string> expected{{1, "-5"}, {2, "25"}, {3, "grid"}, {6, "5000000000"}, {9, ""}};
    U byName = named(c, "mine");
    // A load by name that also reads details. The version it reports is nonzero and equals the
    // hash of the modify date.
    ASSERT_EQ(byName.load(true, true), 0);
    EXPECT_EQ(values(byName), expected);
    EXPECT_EQ(byName.getId(), 1u);
    EXPECT_NE(byName.getVersion(), 0u);
    EXPECT_EQ(byName.getVersion(), byName.getModifyDate().hash());
    EXPECT_TRUE(byName.getCreateDate().isValid());

    U byId(c);
    byId.setId(1);
    // A load by id fills in the name from the stored row.
    ASSERT_EQ(byId.load(false, true), 0);
    EXPECT_EQ(byId.getName(), "mine");
    EXPECT_EQ(values(byId), expected);
    U withoutDetails = named(c, "mine");
    // With the second argument false only the set itself is read, so no values are held.
    ASSERT_EQ(withoutDetails.load(true, false), 0);
    EXPECT_EQ(withoutDetails.size(), 0u);

    // An integer text without leading digits is stored as 0.
    U words = named(c, "words");
    words.setValue(U::GeneralPollInterval, QVUserPreferenceValue("soon", false));
    ASSERT_EQ(words.create(), 0);
    EXPECT_EQ(detailRows(repo.persistence(), words.getId()), (std::vector<Row>{intRow(1701, 0)}));

    // Loading answers 3 for a name not stored. It answers 4 when the key it searches by is absent:
    // no id for a load by id, or an empty name for a load by name.
    EXPECT_EQ(named(c, "missing").load(true, true), 3);
    U noId(c);
    EXPECT_EQ(noId.load(false, true), 4);
    EXPECT_EQ(named(c, "").load(true, true), 4);
}

TEST_P(UserPreferenceCases, UpdateRewritesValuesUnlessTheSetChanged)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    U created = named(c, "mine");
    created.setValue(U::GeneralDefaultView, QVUserPreferenceValue("grid", false));
    ASSERT_EQ(created.create(), 0);
    letClockMove();

    DBConnection c2(repo.persistence());
    // Two connections load the same set. Nothing changed between their loads, so both read the
    // same version.
    U first = named(c, "mine"), second = named(c2, "mine");
    ASSERT_EQ(first.load(true, true), 0);
    ASSERT_EQ(second.load(true, true), 0);
    ASSERT_EQ(first.getVersion(), second.getVersion());

    U change = named(c, "mine");
    // The update passes because change carries the version last read. It then replaces every
    // detail row: the "grid" row written by the create is gone and only the two new values remain.
    change.setVersion(first.getVersion());
    change.setValue(U::GeneralRunningJobsView, QVUserPreferenceValue("table", false));
    change.setValue(U::GeneralDisplayNumItems, QVUserPreferenceValue("7", false));
    ASSERT_EQ(change.update(), 0);
    EXPECT_EQ(detailRows(repo.persistence(), 1), (std::vector<Row>{intRow(1702, 7), strRow(1709, "table")}));
    // The object's version is not refreshed: a second update through it fails.
    EXPECT_EQ(change.update(), 2);

    // The other client read the same version within the same second.
    second.setValue(U::GeneralDefaultView, QVUserPreferenceValue("list", false));
    EXPECT_EQ(second.update(), 2);
    U stale = named(c, "mine");
    stale.setVersion(first.getVersion() + 1);
    // A version that was never stored also answers 2, and neither failed update touched the rows.
    EXPECT_EQ(stale.update(), 2);
    EXPECT_EQ(detailRows(repo.persistence(), 1), (std::vector<Row>{intRow(1702, 7), strRow(1709, "table")}));

    U reloaded = named(c2, "mine");
    ASSERT_EQ(reloaded.load(true, false), 0);
    // The successful update moved the stored version on, so a fresh load reads a different one.
    EXPECT_NE(reloaded.getVersion(), first.getVersion());
    EXPECT_EQ(reloaded.update(), 0); // no values held: every detail row goes
    EXPECT_TRUE(detailRows(repo.persistence(), 1).empty());
    EXPECT_EQ(storedSets(repo.persistence()), (std::map<int64_t, std::string>{{1, "mine"}}));

    // Update, like load, answers 3 for an unknown name and 4 for an empty one.
    EXPECT_EQ(named(c, "missing").update(), 3);
    EXPECT_EQ(named(c, "").update(), 4);
}

TEST_P(UserPreferenceCases, RemoveDeletesTheSetAndItsValues)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    for (const char* name : {"keep", "drop"}) {
        U set = named(c, name);
        set.setValue(U::GeneralShowCharts, QVUserPreferenceValue("yes", false));
        ASSERT_EQ(set.create(), 0);
    }
    U drop = named(c, "drop");
    // remove finds the set by name and fills in its id: 2, since "drop" was created second. It
    // then deletes the set's detail rows and its set row, leaving "keep" with its one row.
    EXPECT_EQ(drop.remove(), 0);
    EXPECT_EQ(drop.getId(), 2u);
    EXPECT_TRUE(detailRows(repo.persistence(), 2).empty());
    EXPECT_EQ(detailRows(repo.persistence(), 1).size(), 1u);
    EXPECT_EQ(storedSets(repo.persistence()), (std::map<int64_t, std::string>{{1, "keep"}}));
    EXPECT_EQ(named(c, "drop").remove(), 3);
    EXPECT_EQ(named(c, "").remove(), 4);
}

TEST_P(UserPreferenceCases, FailedCreateLeavesNothing)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    // With the details table gone, the create fails at its detail step and answers 5. The test
    // expects no set row afterwards and the key still at 0.
    ASSERT_TRUE(repo.exec("DROP TABLE USER_PREFERENCE_DETAILS"));
    U failing = named(c, "half");
    failing.setValue(U::GeneralDefaultView, QVUserPreferenceValue("grid", false));
    EXPECT_EQ(failing.create(), 5);
    EXPECT_TRUE(storedSets(repo.persistence()).empty());
    EXPECT_EQ(keyValue(repo.persistence()), 0);

    // Without a row in the key table there is no id to give.
    ASSERT_TRUE(repo.exec("DELETE FROM USER_PREFERENCE_KEY"));
    DBConnection c2(repo.persistence());
    // A fresh connection answers 6 for a create that finds no key row, and stores nothing.
    EXPECT_EQ(createNamed(c2, "nokey"), 6);
    EXPECT_TRUE(storedSets(repo.persistence()).empty());
}

TEST_P(UserPreferenceCases, ListGivesEveryNameInOrder)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    for (const char* name : {"beta", "alpha", "gamma"})
        ASSERT_EQ(createNamed(c, name), 0);
    auto names = [](const std::list<U>& sets) {
        std::vector<std::string> result;
        for (const U& set : sets)
            result.push_back(set.getName());
        return result;
    };

    struct Case {
        bool withIdZeroRow;
    } cases[] = {{false}, {true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.withIdZeroRow ? "with a row of id 0" : "plain");
        // The second pass adds a set of id 0 named "aaa", which would sort first. The unchanged
        // expectations below show it is never listed.
        if (k.withIdZeroRow) {
            ASSERT_TRUE(repo.exec("INSERT INTO USER_PREFERENCES (USER_PREFERENCE_ID, NAME, "
                                  "CREATE_DATE, MODIFY_DATE) VALUES (0, 'aaa', "
                                  "'2026-01-01 00:00:00.000', '2026-01-01 00:00:00.000')"));
        }
        QVUserPreferenceList list{DBConnection(repo.persistence())};
        // Before open, fetch gives nothing and records status 2, and close answers 2. A second
        // open also answers 2.
        EXPECT_TRUE(list.fetch(2).empty());
        EXPECT_EQ(list.getLastStatus(), 2);
        EXPECT_EQ(list.close(), 2);
        ASSERT_EQ(list.open(), 0);
        EXPECT_EQ(list.open(), 2);
        const std::list<U> first = list.fetch(2);
        // Names come in ascending order, not creation order. "alpha" was created second, hence its
        // id 2.
        EXPECT_EQ(names(first), (std::vector<std::string>{"alpha", "beta"}));
        EXPECT_EQ(first.front().getId(), 2u);
        EXPECT_FALSE(list.isDone());
        EXPECT_EQ(names(list.fetch(2)), (std::vector<std::string>{"gamma"}));
        EXPECT_TRUE(list.isDone());
        EXPECT_TRUE(list.fetch(2).empty());
        EXPECT_EQ(list.close(), 0);
        EXPECT_EQ(list.close(), 2);

        const size_t mark = korvtest::logMark();
        list.dump();
        // dump writes a rule of 38 '=' characters, then the class name, to the log.
        EXPECT_EQ(korvtest::logSince(mark), (std::vector<std::string>{std::string(38, '='), "QVUserPreferenceList"}));
    }
}
