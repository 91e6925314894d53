// Favourite create, load, update and remove with their shortcut and parameter
// rows, and the favourite list, on a fresh repository of each kind.
#include "FavoriteCases.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/korvessa2_0/defs/favorite/QVFavorite.h"
#include "app/korvessa2_0/defs/favorite/QVFavoriteList.h"
#include "app/korvessa2_0/defs/favorite/QVFavoriteListImp.h"
#include "support/RepositoryTestSupport.h"
#include "support/TableRows.h"

namespace {

using korvtest::Rows;
using korvtest::tableRows;
using korvtest::tableValue;

// A shortcut as "name(param,param)".
struct Spec {
    // The shortcut's name, as stored in the SHORTCUT column.
    std::string name;
    // Parameters in order; their position becomes PARAM_NUMBER.
    std::vector<std::string> params;
};

// Builds an unsaved favourite on connection c, with the shortcuts in the given order and each
// one's parameters in order. Nothing reaches the repository until create, update or remove is
// called.
QVFavorite newFavorite(DBConnection& c, const std::string& name, const std::vector<Spec>& specs)
{
    QVFavorite favorite(c);
    favorite.setName(name);
    for (const Spec& s : specs) {
        QVShortcut shortcut(s.name);
        for (const std::string& p : s.params)
            shortcut.addParam(p);
        favorite.addShortcut(shortcut);
    }
    return favorite;
}

// Reads a favourite's shortcuts back into Specs in the favourite's own iteration order, so tests
// can compare them with a literal vector.
std::vector<Spec> shortcutsOf(const QVFavorite& favorite)
{
    std::vector<Spec> out;
    for (auto s = favorite.shortcutsBegin(); s != favorite.shortcutsEnd(); ++s)
        out.push_back({s->getName(), std::vector<std::string>(s->paramsBegin(), s->paramsEnd())});
    return out;
}

// Needed for EXPECT_EQ on vectors of Spec. Two Specs match only when the names are equal and the
// parameters are the same, in the same order.
bool operator==(const Spec& a, const Spec& b)
{
    return a.name == b.name && a.params == b.params;
}

// Loads the favourite by name through load(true) and records a test failure unless the status is
// 0. The object is returned either way, so a failed load still lets the test go on.
QVFavorite loaded(DBConnection& c, const std::string& name)
{
    QVFavorite favorite(c);
    favorite.setName(name);
    EXPECT_EQ(favorite.load(true), 0) << name;
    return favorite;
}

// Gathers shortcut rows sorted by SHORTCUT_ID, then parameter rows sorted by SHORTCUT_ID and
// PARAM_NUMBER, into one list. Shortcut rows have three columns and parameter rows four, so the
// two kinds stay apart in comparisons.
Rows childRows(Persistence& p)
{
    Rows rows = tableRows(p, "FAVORITES_SHORTCUTS", {"FAVORITE_ID", "SHORTCUT_ID", "SHORTCUT"}, {"SHORTCUT_ID"});
    for (const auto& row : tableRows(p, "FAVORITES_PARAMS", {"FAVORITE_ID", "SHORTCUT_ID", "PARAM_NUMBER", "PARAM"},
                                     {"SHORTCUT_ID", "PARAM_NUMBER"}))
        rows.push_back(row);
    return rows;
}

} // namespace

TEST_P(FavoriteCases, CreateWritesShortcutsAndParametersByPosition)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    Persistence& p = repo.persistence();
    DBConnection c(p);
    // Shortcut a is written with id 0 and b with id 1, by position. The parameters x and y of a
    // get numbers 0 and 1, and b adds no parameter row.
    QVFavorite f = newFavorite(c, "f", {{"a", {"x", "y"}}, {"b", {}}});
    ASSERT_EQ(f.create(), 0);
    const std::string id = tableValue(p, "FAVORITES", "FAVORITE_ID");
    EXPECT_EQ(childRows(p), (Rows{{id, "0", "a"}, {id, "1", "b"}, {id, "0", "0", "x"}, {id, "0", "1", "y"}}));
    // The FAVORITES_KEY counter must hold the id just handed out to f.
    const std::string key = tableValue(p, "FAVORITES_KEY", "FAVORITE_ID");
    EXPECT_EQ(key, id);

    // A second create of the name f answers 1 and must not advance the key.
    EXPECT_EQ(newFavorite(c, "f", {}).create(), 1);
    EXPECT_EQ(tableValue(p, "FAVORITES_KEY", "FAVORITE_ID"), key);
    QVFavorite again = loaded(c, "f");
    // A loaded favourite, an empty name, and a shortcut name or parameter of 4001 characters are
    // each refused with 4, and none of them moves the key.
    EXPECT_EQ(again.create(), 4);
    EXPECT_EQ(newFavorite(c, "", {}).create(), 4);
    EXPECT_EQ(newFavorite(c, "long", {{std::string(4001, 's'), {}}}).create(), 4);
    EXPECT_EQ(newFavorite(c, "long", {{"s", {std::string(4001, 'p')}}}).create(), 4);
    EXPECT_EQ(tableValue(p, "FAVORITES_KEY", "FAVORITE_ID"), key);

    // A favourite with no shortcuts is created but adds no child row, so the total stays at f's 4
    // rows.
    QVFavorite empty = newFavorite(c, "empty", {});
    ASSERT_EQ(empty.create(), 0);
    EXPECT_EQ(childRows(p).size(), 4u);
}

TEST_P(FavoriteCases, LoadGivesShortcutsAndParametersBackInTheirOrder)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    Persistence& p = repo.persistence();
    DBConnection c(p);
    ASSERT_EQ(newFavorite(c, "f", {{"a", {"x", "y"}}, {"b", {}}}).create(), 0);
    const std::string id = tableValue(p, "FAVORITES", "FAVORITE_ID");
    // The same rows, stored in reverse order.
    for (const std::string& sql : std::vector<std::string>{
             "DELETE FROM FAVORITES_SHORTCUTS", "DELETE FROM FAVORITES_PARAMS",
             "INSERT INTO FAVORITES_SHORTCUTS (FAVORITE_ID, SHORTCUT_ID, SHORTCUT) VALUES (" + id + ", 1, 'b')",
             "INSERT INTO FAVORITES_SHORTCUTS (FAVORITE_ID, SHORTCUT_ID, SHORTCUT) VALUES (" + id + ", 0, 'a')",
             "INSERT INTO FAVORITES_PARAMS (FAVORITE_ID, SHORTCUT_ID, PARAM_NUMBER, PARAM) VALUES (" + id +
                 ", 0, 1, 'y')",
             "INSERT INTO FAVORITES_PARAMS (FAVORITE_ID, SHORTCUT_ID, PARAM_NUMBER, PARAM) VALUES (" + id +
                 ", 0, 0, 'x')"})
        ASSERT_TRUE(repo.exec(sql)) << sql;
    // Load must order by SHORTCUT_ID and PARAM_NUMBER rather than by row order, so a comes before
    // b and x before y.
    QVFavorite f = loaded(c, "f");
    EXPECT_EQ(shortcutsOf(f), (std::vector<Spec>{{"a", {"x", "y"}}, {"b", {}}}));
    // A load also fills in the modify-date token and a valid create date.
    EXPECT_NE(f.getModifyDateHash(), 0u);
    EXPECT_TRUE(f.getCreateDate().isValid());

    // A name with no row answers 3. No name at all answers 4, whatever the first argument.
    QVFavorite missing(c);
    missing.setName("nobody");
    EXPECT_EQ(missing.load(true), 3);
    QVFavorite unnamed(c);
    EXPECT_EQ(unnamed.load(true), 4);
    EXPECT_EQ(unnamed.load(false), 4);
}

TEST_P(FavoriteCases, UpdateReplacesEveryShortcutUnlessTheTokenIsStale)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    Persistence& p = repo.persistence();
    DBConnection c(p);
    ASSERT_EQ(newFavorite(c, "f", {{"a", {"x", "y"}}, {"b", {}}}).create(), 0);
    const std::string id = tableValue(p, "FAVORITES", "FAVORITE_ID");
    const Rows before = childRows(p);

    // A token that does not match the stored modify date makes update answer 2 and leaves every
    // child row as it was.
    QVFavorite stale = newFavorite(c, "f", {{"c", {"z"}}});
    stale.setModifyDateHash(12345);
    EXPECT_EQ(stale.update(), 2);
    EXPECT_EQ(childRows(p), before);

    QVFavorite change = newFavorite(c, "f", {{"c", {"z"}}});
    // With the token taken from a fresh load, update replaces all of f's shortcuts, so only c and
    // its parameter z remain.
    change.setModifyDateHash(loaded(c, "f").getModifyDateHash());
    ASSERT_EQ(change.update(), 0);
    EXPECT_EQ(childRows(p), (Rows{{id, "0", "c"}, {id, "0", "0", "z"}}));

    // Update and remove of an unknown name both answer 3. Removing f deletes its child rows as
    // well as its FAVORITES row.
    QVFavorite nobody = newFavorite(c, "nobody", {});
    EXPECT_EQ(nobody.update(), 3);
    EXPECT_EQ(nobody.remove(), 3);
    EXPECT_EQ(newFavorite(c, "f", {}).remove(), 0);
    EXPECT_TRUE(childRows(p).empty());
    EXPECT_TRUE(tableRows(p, "FAVORITES", {"NAME"}).empty());
}

TEST_P(FavoriteCases, TwoRowsOfOneNameAreRefusedByUpdateAndRemove)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    // The table without its unique name, as another program might have left it.
    const std::string date = GetParam() == "mariadb" ? "DATETIME(3)" : "TEXT";
    ASSERT_TRUE(repo.exec("DROP TABLE FAVORITES"));
    ASSERT_TRUE(repo.exec("CREATE TABLE FAVORITES (FAVORITE_ID INTEGER NOT NULL, NAME VARCHAR(255) "
                          "NOT NULL, CREATE_DATE " +
                          date + " NOT NULL, MODIFY_DATE " + date + " NOT NULL)"));
    for (const char* id : {"1", "2"})
        ASSERT_TRUE(repo.exec(std::string("INSERT INTO FAVORITES (FAVORITE_ID, NAME, CREATE_DATE, "
                                          "MODIFY_DATE) VALUES (") +
                              id + ", 'dup', '2024-01-02 03:04:05.678', '2024-01-02 03:04:05.678')"));
    DBConnection c(repo.persistence());
    // Loading one of the duplicate rows by name still succeeds and gives the token used below.
    QVFavorite dup = loaded(c, "dup");
    QVFavorite change = newFavorite(c, "dup", {{"a", {}}});
    change.setModifyDateHash(dup.getModifyDateHash());
    // With two rows of the name, update and remove both answer 6 and change nothing: both rows
    // stay, and no child row is written.
    EXPECT_EQ(change.update(), 6);
    EXPECT_EQ(newFavorite(c, "dup", {}).remove(), 6);
    EXPECT_EQ(tableRows(repo.persistence(), "FAVORITES", {"NAME"}).size(), 2u);
    EXPECT_TRUE(childRows(repo.persistence()).empty());
}

TEST_P(FavoriteCases, TheListPagesThroughTheNamesInOrder)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    for (const char* name : {"e", "b", "d", "a", "c"})
        ASSERT_EQ(newFavorite(c, name, {}).create(), 0);

    // A list that was never opened fetches nothing and reports status 2.
    QVFavoriteListImp notOpen(DBConnection(repo.persistence()));
    EXPECT_TRUE(notOpen.fetch(5).empty());
    EXPECT_EQ(notOpen.getLastStatus(), 2);
    // Open answers 2 on a default holder and 3 on a default list.
    EXPECT_EQ(QVFavoriteListHolder().open(), 2);
    EXPECT_EQ(QVFavoriteList().open(), 3);

    QVFavoriteListHolder holder{DBConnection(repo.persistence())};
    ASSERT_EQ(holder.open(), 0);
    // After a successful open the holder hands its list over. Opening that list again answers 2,
    // while the cursor it already has keeps working.
    std::unique_ptr<QVFavoriteList> list(holder.release());
    EXPECT_EQ(list->open(), 2);
    // A fetch of 0 consumes nothing. Names come back sorted, a and b first, although they were
    // created in the order e, b, d, a, c.
    EXPECT_TRUE(list->fetch(0).empty());
    EXPECT_EQ(list->fetch(2), (std::list<std::string>{"a", "b"}));

    // Five names fill a batch of five without the end mark; the next batch
    // is empty and marks it.
    QVFavoriteListImp five(DBConnection(repo.persistence()));
    ASSERT_EQ(five.open(), 0);
    EXPECT_EQ(five.fetch(5), (std::list<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_FALSE(five.isDone());
    EXPECT_TRUE(five.fetch(5).empty());
    EXPECT_TRUE(five.isDone());
    EXPECT_TRUE(five.fetch(5).empty());
    // Fetching past the end stays empty and keeps status 0.
    EXPECT_EQ(five.getLastStatus(), 0);
}
