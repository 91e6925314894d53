// The default profile without a usable repository.
#include "ProfileCases.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/profile/DefaultProfile.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "support/RepositoryTestSupport.h"

// DefaultProfile::load is checked for reporting a broken repository rather than a missing profile.
// This happens once with a repository file in a directory that does not exist and once with a
// Persistence made without arguments. Each test then destroys the default profile and deletes the
// Persistence singleton, so the next test starts without one.
TEST(DefaultProfile, UnreachableRepositoryIsAConnectionError)
{
    Persistence::instance(2, DBTypeSarvexQtl, "", "", "", "/nonexistent-korvessa-dir/repository.db", "");
    size_t mark = korvtest::logMark();
    EXPECT_FALSE(DefaultProfile::load());
    EXPECT_TRUE(korvtest::logContains(mark, kBroken));
    EXPECT_FALSE(korvtest::logContains(mark, kNotFound));
    // A failed load still leaves get returning an object, which destroy then frees.
    ASSERT_NE(DefaultProfile::get(), nullptr);
    DefaultProfile::destroy();
    delete Persistence::instance();
}

TEST(DefaultProfile, NoRepositoryPoolIsAConnectionError)
{
    // An empty pool hands out no connection.
    Persistence::instance();
    size_t mark = korvtest::logMark();
    EXPECT_FALSE(DefaultProfile::load());
    EXPECT_TRUE(korvtest::logContains(mark, kBroken));
    DefaultProfile::destroy();
    delete Persistence::instance();
}
