// The start-up step that loads the process-wide default profile, against the
// process-wide repository pool over a fresh repository of each kind.
#include <algorithm>
#include <cstdio>

#include "ProfileCases.h"
#include "app/korvessa2_0/core/repository/BaseProfileSettings.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/profile/DefaultProfile.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "platform/db/RWDBManager.h"
#include "support/RepositoryTestSupport.h"

namespace {

// A fresh repository behind the process-wide pool, for as long as it lives.
class ProcessRepository {
public:
    // Creates a fresh SQLite file or MariaDB database, points the process-wide Persistence at it
    // with a two-connection pool, and opens a separate database handle for exec; on failure it
    // returns early, leaving ok_ false and error_ set.
    ProcessRepository(const std::string& kind, const korvtest::MariaDbServer& server) : server_(server)
    {
        if (kind == "sqlite") {
            if (!korvtest::createSqliteRepository(path_, error_))
                return;
            Persistence::instance(2, DBTypeSarvexQtl, "", "", "", path_, "");
            database_ = RWDBManager::database("sqlite", "", "", "", path_);
        } else {
            if (!korvtest::createMariaDbRepository(server, name_, error_))
                return;
            Persistence::instance(2, DBTypeMySql, server.host, server.user, server.password, name_, server.portText());
            database_ =
                RWDBManager::database("mariadb", server.host, server.user, server.password, name_, server.properties());
        }
        // Even when the repository was made, the pool must itself report valid before any test
        // runs.
        ok_ = Persistence::instance()->isValid();
        if (!ok_)
            error_ = "process-wide pool is not valid";
    }
    // Tears down in reverse order: the default profile, then the pool, then the MariaDB database
    // or SQLite file when a name or path was recorded.
    ~ProcessRepository()
    {
        DefaultProfile::destroy();
        delete Persistence::instance();
        if (!name_.empty())
            korvtest::dropMariaDbDatabase(server_, name_);
        if (!path_.empty())
            std::remove(path_.c_str());
    }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    // Runs SQL on its own connection from the separate handle, outside the pool under test, and
    // reports only whether it succeeded.
    bool exec(const std::string& sql)
    {
        RWDBConnection c = database_.connection();
        return c.executeSql(sql).status.isSuccess();
    }

private:
    // A copy of the server details, kept so that the destructor can drop the database.
    korvtest::MariaDbServer server_;
    std::string path_, name_, error_;
    RWDBDatabase database_;
    bool ok_ = false;
};

} // namespace

// A MariaDB run needs a reachable server: without one the test fails when MariaDB is required and
// is skipped otherwise; a SQLite run passes a default-constructed server.
#define KORV_PROCESS_REPOSITORY(repo, kind)                                                                            \
    korvtest::MariaDbServer repo##Server_;                                                                             \
    if (std::string(kind) == "mariadb") {                                                                              \
        std::string why_;                                                                                              \
        if (!korvtest::mariaDbServer(repo##Server_, why_)) {                                                           \
            if (korvtest::mariaDbRequired())                                                                           \
                FAIL() << why_;                                                                                        \
            GTEST_SKIP() << why_;                                                                                      \
        }                                                                                                              \
    }                                                                                                                  \
    ProcessRepository repo(kind, repo##Server_);                                                                       \
    ASSERT_TRUE(repo.ok()) << repo.error()

TEST_P(DefaultProfileCases, FreshRepositoryGivesTheSystemDefault)
{
    KORV_PROCESS_REPOSITORY(repo, GetParam());
    // Whatever the base profiles store reaches the default profile as defaults,
    // profile 1's settings before profile 0's.
    ASSERT_TRUE(repo.exec("INSERT INTO PROFILE_DETAILS (PROFILE_ID, PARAM_ID, PARAM_SUBID, PARAM_TYPE, "
                          "INT_VAL, STR_VAL) VALUES (0, 1301, 0, 'S ', 0, 'xml')"));
    ASSERT_TRUE(repo.exec("INSERT INTO PROFILE_DETAILS (PROFILE_ID, PARAM_ID, PARAM_SUBID, PARAM_TYPE, "
                          "INT_VAL, STR_VAL) VALUES (0, 501, 0, 'I ', 51200, NULL)"));
    size_t mark = korvtest::logMark();
    // Before load nothing has been built, so get returns null.
    EXPECT_EQ(DefaultProfile::get(), nullptr);
    ASSERT_TRUE(DefaultProfile::load());
    QVProfile* profile = DefaultProfile::get();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->getName(), "$system-default");
    EXPECT_GE(profile->getId(), 2);
    EXPECT_TRUE(profile->isDetailsLoaded());
    // The loaded profile holds every base setting plus one more, and each of them is marked as a
    // default.
    ASSERT_EQ(profile->size(), kBaseProfileSettingCount + 1);
    for (const auto& setting : *profile)
        EXPECT_TRUE(setting.second.isDefault()) << setting.first;
    EXPECT_EQ(profile->getValue(QVProfile::ProfileGeneralOOSFormat).getValue(), "binary");
    EXPECT_EQ(profile->getValue(QVProfile::MOOSQueueBufSize).getValue(), "51200");
    EXPECT_EQ(profile->getValue(QVProfile::ProfileGeneralMaxParallelCompares).getValue(), "4");
    // rfind with position 0 tests whether an entry starts with ERROR, so a load that succeeds must
    // log no error.
    for (const std::string& e : korvtest::logEntriesSince(mark))
        EXPECT_NE(e.rfind("ERROR", 0), 0u) << e;

    // It keeps no pooled connection: both connections of the pool are free.
    DBConnection a(*Persistence::instance()), b(*Persistence::instance());
    EXPECT_TRUE(a.isValid());
    EXPECT_TRUE(b.isValid());
    // With a and b holding the whole pool, a further load of the profile gets status 6.
    EXPECT_EQ(profile->load(true, false), 6);

    DefaultProfile::destroy();
    EXPECT_EQ(DefaultProfile::get(), nullptr);
}

TEST_P(DefaultProfileCases, MissingSystemDefaultIsNotFound)
{
    KORV_PROCESS_REPOSITORY(repo, GetParam());
    // Removing the system default row makes load fail with the not-found message and not the
    // broken one.
    ASSERT_TRUE(repo.exec("DELETE FROM PROFILES WHERE NAME = '$system-default'"));
    size_t mark = korvtest::logMark();
    EXPECT_FALSE(DefaultProfile::load());
    std::vector<std::string> entries = korvtest::logEntriesSince(mark);
    EXPECT_NE(std::find(entries.begin(), entries.end(), std::string("ERROR ") + kNotFound), entries.end());
    EXPECT_FALSE(korvtest::logContains(mark, kBroken));
    // The object still exists but is empty with id 0, so get does not return null after a failed
    // load.
    ASSERT_NE(DefaultProfile::get(), nullptr); // an empty default profile stays
    EXPECT_EQ(DefaultProfile::get()->size(), 0u);
    EXPECT_EQ(DefaultProfile::get()->getId(), 0);
}

TEST_P(DefaultProfileCases, FailedReadIsAConnectionError)
{
    KORV_PROCESS_REPOSITORY(repo, GetParam());
    // Dropping the table makes the read itself fail; this is logged with kBroken and not with
    // kNotFound.
    ASSERT_TRUE(repo.exec("DROP TABLE PROFILES"));
    size_t mark = korvtest::logMark();
    EXPECT_FALSE(DefaultProfile::load());
    std::vector<std::string> entries = korvtest::logEntriesSince(mark);
    EXPECT_NE(std::find(entries.begin(), entries.end(), std::string("ERROR ") + kBroken), entries.end());
    EXPECT_FALSE(korvtest::logContains(mark, kNotFound));
}
