// User preferences and favourites against the built server: what the server
// keeps for a client comes back as it was given (integers as signed decimal
// text, shortcuts in their order), and the change token guards updates.
#include <map>

#include "DefinitionServiceFixture.h"

namespace {

using namespace deftest;
using ClientDefinitionsTest = DefinitionServiceTest;

// Returns each item as its name id and value, reading a missing value as an empty string; every
// item the server returns must carry is_default set to false.
std::vector<std::pair<int, std::string>> itemsOf(const qv__UserPreference& preference)
{
    std::vector<std::pair<int, std::string>> items;
    for (int i = 0; i < preference.items.__size; ++i) {
        const qv__NameValuePair& item = preference.items.__ptr[i];
        EXPECT_TRUE(item.is_default && !*item.is_default);
        items.emplace_back(item.name, item.value ? item.value : "");
    }
    return items;
}

// "A(x, y)" per shortcut.
std::vector<std::string> shortcutsOf(const qv__Favorite& favorite)
{
    std::vector<std::string> texts;
    for (int i = 0; i < favorite.shortcuts.__size; ++i) {
        const qv__Shortcut& shortcut = favorite.shortcuts.__ptr[i];
        std::string text = std::string(shortcut.name) + "(";
        for (int p = 0; p < shortcut.params.__size; ++p)
            text += (p ? ", " : "") + std::string(shortcut.params.__ptr[p]);
        texts.push_back(text + ")");
    }
    return texts;
}

} // namespace

TEST_P(ClientDefinitionsTest, UserPreferenceItemsComeBackSigned)
{
    const uint64_t meta = metaSessionStart();
    // 1701 is given twice, 1707 is not kept, and 1702 gets "12ab"; the later get expects the last
    // 1701 value, the leading number 12 and the items sorted by id.
    const std::pair<int, const char*> given[] = {
        {1703, "jobs"}, {1701, "30"}, {1701, "-1"}, {1707, "x"}, {1702, "12ab"}};
    {
        Call create = call(meta);
        qv__UserPreference preference;
        soap_default_qv__UserPreference(create.soap(), &preference);
        preference.name = const_cast<char*>("u");
        // The items array and the literals must stay alive until the call returns, since
        // preference only points at them.
        qv__NameValuePair items[5];
        for (int i = 0; i < 5; ++i) {
            soap_default_qv__NameValuePair(create.soap(), &items[i]);
            items[i].name = static_cast<qv__NameTypes>(given[i].first);
            items[i].value = const_cast<char*>(given[i].second);
        }
        preference.items.__ptr = items;
        preference.items.__size = 5;
        qv__UserPreferenceCreateResponse r;
        ASSERT_EQ(soap_call_qv__UserPreferenceCreate(create.soap(), create.url(), nullptr, &preference, r), SOAP_OK);
        Call again = call(meta);
        // Creating the same name again fails with code 3, and its first two parameters are the
        // kind and the name.
        EXPECT_NE(soap_call_qv__UserPreferenceCreate(again.soap(), again.url(), nullptr, &preference, r), SOAP_OK);
        EXPECT_EQ(again.faultCodes(), std::vector<int>{3});
        EXPECT_EQ(again.firstParams(), (Names{"UserPreference", "u"}));
    }
    Call get = call(meta);
    qv__UserPreferenceGetResponse r;
    ASSERT_EQ(soap_call_qv__UserPreferenceGet(get.soap(), get.url(), nullptr, const_cast<char*>("u"), r), SOAP_OK);
    ASSERT_TRUE(r.user_preference);
    EXPECT_EQ(itemsOf(*r.user_preference),
              (std::vector<std::pair<int, std::string>>{{1701, "-1"}, {1702, "12"}, {1703, "jobs"}}));

    // An update through the latest token replaces every item; the old token is stale.
    const unsigned handle = r.user_preference->handle;
    // Round 0 sends the handle just read and succeeds, which changes the token; round 1 sends that
    // same handle again and gets code 32.
    for (int round = 0; round < 2; ++round) {
        Call update = call(meta);
        qv__UserPreference preference;
        soap_default_qv__UserPreference(update.soap(), &preference);
        preference.name = const_cast<char*>("u");
        preference.handle = handle;
        qv__UserPreferenceUpdateResponse u;
        const int status = soap_call_qv__UserPreferenceUpdate(update.soap(), update.url(), nullptr, &preference, u);
        if (round == 0) {
            EXPECT_EQ(status, SOAP_OK);
        } else {
            EXPECT_EQ(update.faultCodes(), std::vector<int>{32});
        }
    }
    Call unknown = call(meta);
    qv__UserPreferenceDeleteResponse d;
    // Deleting an unknown name fails; only the kind and name parameters are checked here, not the
    // code.
    EXPECT_NE(soap_call_qv__UserPreferenceDelete(unknown.soap(), unknown.url(), nullptr, const_cast<char*>("v"), d),
              SOAP_OK);
    EXPECT_EQ(unknown.firstParams(), (Names{"UserPreference", "v"}));
}

TEST_P(ClientDefinitionsTest, FavouritesKeepTheirOrder)
{
    const uint64_t meta = metaSessionStart();
    // Builds one favourite from names and parameter lists, then creates it, or updates it under
    // the given handle; returns the status together with the fault codes.
    auto write = [&](const char* name, const std::vector<std::pair<const char*, std::vector<const char*>>>& shortcuts,
                     bool update, unsigned handle) {
        Call call = this->call(meta);
        qv__Favorite favorite;
        soap_default_qv__Favorite(call.soap(), &favorite);
        favorite.name = const_cast<char*>(name);
        favorite.handle = handle;
        // entries and params are the storage the favourite points into, so they must outlive the
        // call; an empty list is sent as a null pointer with size 0.
        std::vector<qv__Shortcut> entries(shortcuts.size());
        std::vector<std::vector<char*>> params(shortcuts.size());
        for (size_t i = 0; i < shortcuts.size(); ++i) {
            soap_default_qv__Shortcut(call.soap(), &entries[i]);
            entries[i].name = const_cast<char*>(shortcuts[i].first);
            for (const char* p : shortcuts[i].second)
                params[i].push_back(const_cast<char*>(p));
            entries[i].params.__ptr = params[i].empty() ? nullptr : params[i].data();
            entries[i].params.__size = static_cast<int>(params[i].size());
        }
        favorite.shortcuts.__ptr = entries.empty() ? nullptr : entries.data();
        favorite.shortcuts.__size = static_cast<int>(entries.size());
        int status;
        if (update) {
            qv__FavoriteUpdateResponse r;
            status = soap_call_qv__FavoriteUpdate(call.soap(), call.url(), nullptr, &favorite, r);
        } else {
            qv__FavoriteCreateResponse r;
            status = soap_call_qv__FavoriteCreate(call.soap(), call.url(), nullptr, &favorite, r);
        }
        return std::make_pair(status, call.faultCodes());
    };
    // Returns the shortcut texts and stores the handle, or a single "fault N" entry where N is the
    // first fault code, or 0 when there is none.
    auto read = [&](const char* name, unsigned* handle) {
        Call call = this->call(meta);
        qv__FavoriteGetResponse r;
        std::vector<std::string> shortcuts;
        if (soap_call_qv__FavoriteGet(call.soap(), call.url(), nullptr, const_cast<char*>(name), r) == SOAP_OK &&
            r.favorites) {
            shortcuts = shortcutsOf(*r.favorites);
            *handle = r.favorites->handle;
        } else {
            shortcuts.push_back("fault " + std::to_string(call.faultCodes().empty() ? 0 : call.faultCodes()[0]));
        }
        return shortcuts;
    };

    ASSERT_EQ(write("daily", {{"A", {"x", "y"}}, {"B", {}}}, false, 0).first, SOAP_OK);
    unsigned handle = 0;
    EXPECT_EQ(read("daily", &handle), (std::vector<std::string>{"A(x, y)", "B()"}));
    // Updating with the handle from the read replaces both shortcuts with C; reusing that handle
    // afterwards gives code 32, and reading an unknown name gives code 2.
    EXPECT_EQ(write("daily", {{"C", {}}}, true, handle).first, SOAP_OK);
    unsigned latest = 0;
    EXPECT_EQ(read("daily", &latest), (std::vector<std::string>{"C()"}));
    EXPECT_EQ(write("daily", {{"D", {}}}, true, handle).second, std::vector<int>{32});
    EXPECT_EQ(read("weekly", &latest), (std::vector<std::string>{"fault 2"}));

    // Five favourites in batches of two.
    for (const char* name : {"f1", "f2", "f3", "f4"})
        ASSERT_EQ(write(name, {}, false, 0).first, SOAP_OK);
    // Together with daily, f1 to f4 make five favourites, so batches of two come back as 2, 2 and
    // 1, then as an empty batch.
    const uint64_t list = open(family("Favorite"), meta);
    for (size_t size : {2u, 2u, 1u, 0u})
        EXPECT_EQ(next(family("Favorite"), meta, list, 2).size(), size);
}

// Runs every test twice: false is named Sqlite and true is named MariaDb.
INSTANTIATE_TEST_SUITE_P(Repository, ClientDefinitionsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "MariaDb" : "Sqlite"; });
