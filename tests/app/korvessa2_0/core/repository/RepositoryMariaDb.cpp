/*
 * Runs the RepositoryCases tests against MariaDB, and checks that a refused logon keeps the wrong
 * password out of every log line it writes.
 */
#include "RepositoryCases.h"

#include "support/RepositoryTestSupport.h"

INSTANTIATE_TEST_SUITE_P(MariaDb, RepositoryCases, ::testing::Values("mariadb"));

TEST(RepositoryPasswords, NoPasswordReachesTheLog)
{
    KORV_NEED_MARIADB(server);
    const std::string password = "Wr0ng-Pa55word";
    // The mark is taken before either connect, so only lines from the two refused attempts are
    // read back.
    size_t mark = korvtest::logMark();
    // Refused logon, straight and through ODBC (whose connection string holds it).
    Persistence direct(2, DBTypeMySql, server.host, server.user, password, "", server.portText());
    EXPECT_FALSE(direct.connect());
    Persistence odbc(2, DBTypeMsSql, "DRIVER={MariaDB Unicode};SERVER=" + server.host, server.user, password, "",
                     server.portText());
    EXPECT_FALSE(odbc.connect());
    auto lines = korvtest::logSince(mark);
    ASSERT_FALSE(lines.empty());
    bool sawReason = false;
    for (const auto& l : lines) {
        EXPECT_EQ(l.find(password), std::string::npos) << l;
        // rfind from position 0 matches only a line that starts with the reason prefix, not one
        // that merely contains it.
        sawReason = sawReason || l.rfind("Could not connect to persistence database: ", 0) == 0;
    }
    EXPECT_TRUE(sawReason);
}
