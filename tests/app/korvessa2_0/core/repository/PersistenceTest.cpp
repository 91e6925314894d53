// Pool behaviour that needs no database server.
#include <gtest/gtest.h>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/core/repository/RepositorySetup.h"

#include <cstdio>
#include <unistd.h>
#include "support/RepositoryTestSupport.h"

// Names must match exactly. A different case, a trailing space or an empty name gives
// DBTypeUnknown.
TEST(PersistenceTypes, NamesMatchExactly)
{
    struct Case {
        const char* name;
        DBType type;
    } cases[] = {{"SARVEX_QTL", DBTypeSarvexQtl}, {"MYSQL", DBTypeMySql}, {"MS_SQL", DBTypeMsSql},
                 {"mysql", DBTypeUnknown},        {"", DBTypeUnknown},    {"MS_SQL ", DBTypeUnknown}};
    for (const Case& c : cases)
        EXPECT_EQ(Persistence::dbTypeFromName(c.name), c.type) << c.name;
}

// The date-defaults flag and the SQL dialect follow the type. The MS SQL instance puts names in
// brackets and gives the table the alias t1.
TEST(PersistenceTypes, FlagsAndDialectFollowTheType)
{
    Persistence mysql(1, DBTypeMySql, "127.0.0.1", "u", "p", "db", "");
    EXPECT_FALSE(mysql.hasDateDefaults());
    EXPECT_TRUE(mysql.isMySql());
    Persistence mssql(1, DBTypeMsSql, "dsn", "u", "p", "db", "1433");
    EXPECT_TRUE(mssql.hasDateDefaults());
    EXPECT_FALSE(mssql.isMySQL());
    RWDBTable t = mssql.table("JOBS");
    RWDBSelector s = mssql.selector();
    s << t["NAME"];
    EXPECT_EQ(s.asString(), "SELECT t1.[NAME] FROM [JOBS] t1");
}

// Connecting to a missing embedded file must fail and log the failure without creating the file.
// access returning nonzero means the file is absent.
TEST(PersistenceTypes, AMissingEmbeddedRepositoryIsReportedNotCreated)
{
    std::string path = korvtest::freshFilePath("korv_missing");
    Persistence p(2, DBTypeSarvexQtl, "", "", "", path, "");
    size_t mark = korvtest::logMark();
    EXPECT_FALSE(p.connect());
    EXPECT_TRUE(korvtest::logContains(mark, "Could not connect to persistence database: "));
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST(PersistenceInstance, ProcessWideInstanceIsMadeOnceAndClearedByItsDestructor)
{
    // An unknown type makes no instance. instance() with no arguments then returns an empty
    // instance that is not valid.
    EXPECT_EQ(Persistence::instance(20, DBTypeUnknown, "", "", "", "", ""), nullptr);
    Persistence* empty = Persistence::instance();
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->isValid());
    // A later call with arguments returns the empty one.
    EXPECT_EQ(Persistence::instance(20, DBTypeSarvexQtl, "", "", "", "/tmp/x.db", ""), empty);
    // An empty pool hands out an unconnected connection instead of waiting.
    DBConnection c(*empty);
    // The connection is taken from the empty pool without blocking, but it is invalid and reports
    // an error.
    EXPECT_FALSE(c.isValid());
    EXPECT_TRUE(c.hasError());
    // Deleting the empty instance clears the process-wide pointer. The next call with arguments
    // then builds a new instance of the requested type.
    delete empty;
    Persistence* made = Persistence::instance(20, DBTypeSarvexQtl, "", "", "", "/tmp/x.db", "");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getType(), DBTypeSarvexQtl);
    delete made;
}

// A default connection belongs to no pool. It starts with an error, fails its BEGIN and returns -1
// from every fetch. Its statements still reach the SQL trace, with names quoted in double quotes.
TEST(DBConnectionDefault, UnconnectedConnectionFailsEveryStatement)
{
    DBConnection c;
    EXPECT_FALSE(c.isValid());
    EXPECT_TRUE(c.hasError());
    DBTransaction tx(c);
    EXPECT_TRUE(tx.beginFailed());
    RWDBTable t = c.table("T");
    RWDBSelector s = c.selector();
    s << t["A"];
    size_t mark = korvtest::logMark();
    DBSelectorReader r = c.reader(s);
    EXPECT_EQ(c.fetch(r), -1);
    DBSelectorCursor cur = c.cursor(s);
    EXPECT_EQ(c.fetch(cur), -1);
    EXPECT_TRUE(korvtest::logContains(mark, "SQL TRACE: SELECT t1.\"A\" FROM \"T\" t1"));
}

TEST(RepositorySetupCreate, FreshEmbeddedRepositoryConnectsAndIsNotCreatedTwice)
{
    std::string path = korvtest::freshFilePath("korv_setup");
    std::string error;
    // A second create on the same path fails with "exists already" in error. An unknown type fails
    // as well.
    ASSERT_TRUE(RepositorySetup::create(DBTypeSarvexQtl, "", "", "", path, "", error)) << error;
    EXPECT_FALSE(RepositorySetup::create(DBTypeSarvexQtl, "", "", "", path, "", error));
    EXPECT_NE(error.find("exists already"), std::string::npos) << error;
    EXPECT_FALSE(RepositorySetup::create(DBTypeUnknown, "", "", "", path, "", error));
    {
        Persistence p(2, DBTypeSarvexQtl, "", "", "", path, "");
        size_t mark = korvtest::logMark();
        ASSERT_TRUE(p.connect());
        EXPECT_TRUE(p.isVersionCompatible());
        // A freshly created repository reports boot count 1 on its first connect and logs that it
        // was never booted.
        EXPECT_EQ(p.getBootCount(), 1u);
        EXPECT_TRUE(korvtest::logContains(mark, "\tlast boot date: never booted"));
    }
    // Removes the database file and the two companion files with the -wal and -shm suffixes, so
    // nothing is left for a later run.
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
}

TEST(PersistencePasswords, PasswordInAnOdbcServerTextIsMaskedInTheLog)
{
    size_t mark = korvtest::logMark();
    // The password appears both as PWD= in the server text and as the password argument. The
    // connect fails because of the missing driver, and no log line may contain either password.
    Persistence p(1, DBTypeMsSql, "DRIVER={NoSuchDriver};PWD=Hidden1;SERVER=x", "u", "Hidden2", "db", "");
    EXPECT_FALSE(p.connect());
    auto lines = korvtest::logSince(mark);
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("Hidden1"), std::string::npos) << l;
        EXPECT_EQ(l.find("Hidden2"), std::string::npos) << l;
    }
    // The server text is logged with the PWD value replaced by five asterisks.
    EXPECT_TRUE(korvtest::logContains(
        mark, "Could not connect to persistence database: DRIVER={NoSuchDriver};PWD=*****;SERVER=x"));
}

TEST(PersistencePool, FailingValidationNeverStopsTheHandOut)
{
    // The pool of two is on the "sqlite" test repository. Even with DUAL dropped, every
    // acquisition below must return a valid connection.
    KORV_TEST_REPOSITORY(repo, "sqlite", 2);
    ASSERT_TRUE(repo.exec("DROP TABLE DUAL"));
    // The first acquisition takes its connection untested; later ones replace
    // failing connections until as many as the pool holds were tried.
    for (int i = 0; i < 3; ++i) {
        DBConnection c(repo.persistence());
        EXPECT_TRUE(c.isValid()) << i;
    }
    // Holding two connections at once fills the pool of two; neither may block or come back
    // invalid.
    DBConnection a(repo.persistence());
    DBConnection b(repo.persistence());
    EXPECT_TRUE(a.isValid());
    EXPECT_TRUE(b.isValid());
}
