// Job create, load, update and remove (with the running-job registry) and the
// job list, on a fresh repository of each kind.
#include "JobCases.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/defs/job/QVJob.h"
#include "app/korvessa2_0/defs/job/QVJobList.h"
#include "app/korvessa2_0/defs/job/QVJobListImp.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/run/jobs/RunJob.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"
#include "support/RepositoryTestSupport.h"
#include "support/TableRows.h"

namespace {

using korvtest::Rows;
using korvtest::tableRows;
using korvtest::tableValue;

// Connections c1, c2 ("sarvex") and c3 ("other"), profile p1, and groups
// A and B on (c1, c2), X on (c3, c2), Y on (c1, c3).
void seed(korvtest::TestRepository& repo)
{
    // Connections get the fixed ids 11, 12 and 13 so that tests can compare stored ids such as
    // SRC_CONN_ID against known text.
    const std::string insert = "INSERT INTO CONNECTIONS (CONNECTION_ID, NAME, TYPE, MGR_NAME, PORT, CREATE_DATE, "
                               "MODIFY_DATE) VALUES ";
    for (const char* values : {"(11, 'c1', 'sarvex'", "(12, 'c2', 'sarvex'", "(13, 'c3', 'other'"}) {
        const std::string sql = insert + values + ", 'h', 7000, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)";
        ASSERT_TRUE(repo.exec(sql)) << sql;
    }
    // The profile and groups are made through the model objects, and each group names its
    // connections only by name.
    DBConnection c(repo.persistence());
    QVProfile profile(c);
    profile.setName("p1");
    ASSERT_EQ(profile.create(), 0);
    struct G {
        const char *name, *src, *targ;
    } groups[] = {{"A", "c1", "c2"}, {"B", "c1", "c2"}, {"X", "c3", "c2"}, {"Y", "c1", "c3"}};
    for (const G& g : groups) {
        QVGroup group(c);
        group.setName(g.name);
        group.getSrcConnection().setName(g.src);
        group.getTargConnection().setName(g.targ);
        ASSERT_EQ(group.create(), 0) << g.name;
    }
}

// Builds an unsaved job whose groups carry only a name; the defaults match the seeded c1, c2 and
// p1, so the job is valid unless a case overrides them, and an empty string names no connection or
// profile.
QVJob newJob(DBConnection& c, const std::string& name, const std::vector<std::string>& groups,
             const std::string& src = "c1", const std::string& targ = "c2", const std::string& profile = "p1")
{
    QVJob job(c);
    job.setName(name);
    job.getSrcConnection().setName(src);
    job.getTargConnection().setName(targ);
    job.getProfile().setName(profile);
    for (const std::string& name : groups) {
        QVGroup group(c);
        group.setName(name);
        job.addGroup(group);
    }
    return job;
}

// Scans GROUPS for the name and returns its id as text; an unknown name yields "none", so a row
// comparison fails instead of throwing.
std::string groupId(Persistence& p, const std::string& name)
{
    for (const auto& row : tableRows(p, "GROUPS", {"NAME", "GROUP_ID"}))
        if (row[0] == name)
            return row[1];
    return "none";
}

// The stored job key as a number, used to check whether a create advanced it; std::stoi throws if
// the value is not numeric.
int jobKey(Persistence& p)
{
    return std::stoi(tableValue(p, "JOB_KEY", "JOB_ID"));
}

// The process-wide run-job factory for one test, gone again however it ends.
struct FactoryForTest {
    // Because the destructor destroys the instance, an ASSERT that returns early from a test still
    // leaves no factory behind for the next test.
    FactoryForTest() : factory(RunJobFactory::instance(HouseKeeper(240), 100, 480, 3600)) { }
    ~FactoryForTest() { RunJobFactory::destroyInstance(); }
    RunJobFactory* factory;
};

} // namespace

TEST_P(JobCases, CreateStoresTheGroupsInOrderAndLoadGivesThemBack)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    Persistence& p = repo.persistence();
    DBConnection c(p);
    QVJob job = newJob(c, "j1", {"A", "B", "A"});
    job.setDescription("three");
    ASSERT_EQ(job.create(), 0);
    const std::string id = std::to_string(job.getId());
    const std::string a = groupId(p, "A"), b = groupId(p, "B");
    // Rows come back ordered by GROUP_IDX: positions 0, 1 and 2 follow the order of the addGroup
    // calls, with A kept at both of its positions.
    EXPECT_EQ(tableRows(p, "JOB_GROUPS", {"JOB_ID", "GROUP_ID", "GROUP_IDX"}, {"GROUP_IDX"}),
              (Rows{{id, a, "0"}, {id, b, "1"}, {id, a, "2"}}));
    // Source and target are stored as the seeded ids 11 and 12 of c1 and c2, and NUM_GROUPS counts
    // the repeated group as well.
    EXPECT_EQ(tableRows(p, "JOBS", {"NAME", "SRC_CONN_ID", "TARG_CONN_ID", "NUM_GROUPS", "STATUS", "DESCRIPTION"}),
              (Rows{{"j1", "11", "12", "3", "0", "three"}}));

    QVJob back(c);
    back.setName("j1");
    ASSERT_EQ(back.load(true, true), 0);
    EXPECT_EQ(back.getNumGroups(), 3);
    std::vector<QVGroup> groups(back.groupsBegin(), back.groupsEnd());
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].getName(), "A");
    EXPECT_EQ(groups[1].getName(), "B");
    EXPECT_EQ(groups[2].getName(), "A");
    // Groups on one connection hold one connection object.
    EXPECT_TRUE(groups[0].getSrcConnection() == groups[1].getSrcConnection());
    EXPECT_TRUE(groups[0].getTargConnection() == groups[2].getTargConnection());
    EXPECT_EQ(groups[1].getSrcConnection().getName(), "c1");
    // Loaded groups come back without their compare pairs.
    EXPECT_EQ(groups[0].comparePairsSize(), 0u);
    EXPECT_EQ(back.getSrcConnection().getName(), "c1");
    EXPECT_EQ(back.getTargConnection().getName(), "c2");
    EXPECT_EQ(back.getProfile().getName(), "p1");
    EXPECT_EQ(back.getDescription(), "three");
    // The load sets a non-zero modify-date hash; this is the token that update needs.
    EXPECT_NE(back.getModifyDateHash(), 0u);
}

TEST_P(JobCases, CreateRefusesWhatItCannotFindOrMatch)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    Persistence& p = repo.persistence();
    DBConnection c(p);
    // Taken before the refused creates so that the end of the test can show none of them used up a
    // job key.
    const int key = jobKey(p);
    // Each case changes one thing from a valid job: an unknown group (7, naming it as missing), X
    // whose source c3 is of type "other" unlike the job's c1 (13), Y whose target c3 differs from
    // c2 (14), or an unknown source, target or profile (5, 6, 8).
    struct Case {
        std::vector<std::string> groups;
        const char *src, *targ, *profile;
        int status;
        const char* missing;
    } cases[] = {
        {{"A", "zz"}, "c1", "c2", "p1", 7, "zz"}, {{"X"}, "c1", "c2", "p1", 13, ""}, {{"Y"}, "c1", "c2", "p1", 14, ""},
        {{"A"}, "zz", "c2", "p1", 5, ""},         {{"A"}, "c1", "zz", "p1", 6, ""},  {{"A"}, "c1", "c2", "zz", 8, ""},
    };
    for (const Case& k : cases) {
        QVJob job = newJob(c, "j", k.groups, k.src, k.targ, k.profile);
        EXPECT_EQ(job.create(), k.status) << k.groups.back();
        EXPECT_EQ(job.getMissingGroupName(), k.missing);
    }
    // No refused create advanced the key or left a job or job-group row behind.
    EXPECT_EQ(jobKey(p), key);
    EXPECT_TRUE(tableRows(p, "JOBS", {"NAME"}).empty());
    EXPECT_TRUE(tableRows(p, "JOB_GROUPS", {"JOB_ID"}).empty());

    // A side the job names no connection for takes no part in the type test
    // and is stored as 0, as is a profile it does not name.
    QVJob lenient = newJob(c, "lenient", {"X", "Y"}, "", "", "");
    // X and Y fail the type test above, but here the job names no connections, so neither side is
    // compared.
    ASSERT_EQ(lenient.create(), 0);
    EXPECT_EQ(tableRows(p, "JOBS", {"SRC_CONN_ID", "PROFILE_ID"}), (Rows{{"0", "0"}}));
    // A second job with the same name is refused with 1, and the key moved only once, for the
    // lenient create.
    EXPECT_EQ(newJob(c, "lenient", {}).create(), 1);
    EXPECT_EQ(jobKey(p), key + 1);
    QVJob again = newJob(c, "other", {});
    // A job whose id is already set is refused with 9.
    again.setId(3);
    EXPECT_EQ(again.create(), 9);
}

TEST_P(JobCases, UpdateNeedsTheTokenOfALoadAndKeepsWhatItDoesNotName)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    Persistence& p = repo.persistence();
    DBConnection c(p);
    QVJob job = newJob(c, "j1", {"A"});
    ASSERT_EQ(job.create(), 0);
    // The object that created the job holds no token.
    EXPECT_EQ(job.update(), 2);
    // Recorded so that the update below can be shown to keep a profile it does not name.
    const std::string profileId = tableValue(p, "JOBS", "PROFILE_ID");
    ASSERT_NE(profileId, "0");

    QVJob read(c);
    read.setName("j1");
    ASSERT_EQ(read.load(true, false), 0);
    // This job names no connections or profile, yet the stored row keeps 11, 12 and the old
    // profile id, while the groups, count and description are replaced.
    QVJob change = newJob(c, "j1", {"B", "A"}, "", "", "");
    // Only the token comes from the loaded object; update accepts it because nothing has changed
    // the row since that load.
    change.setModifyDateHash(read.getModifyDateHash());
    change.setDescription("moved");
    ASSERT_EQ(change.update(), 0);
    EXPECT_EQ(tableRows(p, "JOBS", {"SRC_CONN_ID", "TARG_CONN_ID", "PROFILE_ID", "NUM_GROUPS", "DESCRIPTION"}),
              (Rows{{"11", "12", profileId, "2", "moved"}}));
    EXPECT_EQ(tableRows(p, "JOB_GROUPS", {"GROUP_ID", "GROUP_IDX"}, {"GROUP_IDX"}),
              (Rows{{groupId(p, "B"), "0"}, {groupId(p, "A"), "1"}}));
    // The token read before that update is stale now.
    EXPECT_EQ(change.update(), 2);
    QVJob nobody = newJob(c, "nobody", {});
    // A name with no stored job gives 4, the same status that remove gives at the end of the next
    // test.
    EXPECT_EQ(nobody.update(), 4);
}

TEST_P(JobCases, ARunningJobIsNotRemoved)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    Persistence& p = repo.persistence();
    DBConnection c(p);
    QVJob job = newJob(c, "j1", {"A", "B"});
    ASSERT_EQ(job.create(), 0);
    FactoryForTest registry;
    RunJobFactory* factory = registry.factory;
    RunJob run("j1");
    run.setRunning();
    ASSERT_TRUE(factory->addRunningJob(RunID(40, 0, 0), job.getId(), run));
    // A lookup for another job id gives a RunJob that is not running; it does not fail.
    EXPECT_FALSE(factory->findRunningJobByJobId(job.getId() + 1).isRunning());
    const size_t mark = korvtest::logMark();
    // A second entry for the same job id is refused even under another RunID, and the refusal is
    // logged.
    EXPECT_FALSE(factory->addRunningJob(RunID(41, 0, 0), job.getId(), RunJob("j1")));
    EXPECT_TRUE(korvtest::logContains(mark, "Job exists with the Job ID " + std::to_string(job.getId()) + "."));

    // While the job is registered as running, remove gives 12 and leaves its job and job-group
    // rows in place.
    EXPECT_EQ(newJob(c, "j1", {}).remove(), 12);
    EXPECT_EQ(tableRows(p, "JOBS", {"NAME"}).size(), 1u);
    EXPECT_EQ(tableRows(p, "JOB_GROUPS", {"JOB_ID"}).size(), 2u);

    ASSERT_TRUE(factory->removeRunningJob(RunID(40, 0, 0), job.getId()));
    // Once the running entry is gone, remove deletes the job together with its job-group rows.
    EXPECT_EQ(newJob(c, "j1", {}).remove(), 0);
    EXPECT_TRUE(tableRows(p, "JOBS", {"NAME"}).empty());
    EXPECT_TRUE(tableRows(p, "JOB_GROUPS", {"JOB_ID"}).empty());
    EXPECT_EQ(newJob(c, "j1", {}).remove(), 4);
}

TEST_P(JobCases, TheListGivesNamesIdsAndGroupCounts)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    seed(repo);
    DBConnection c(repo.persistence());
    ASSERT_EQ(newJob(c, "j2", {"A", "B"}).create(), 0);
    ASSERT_EQ(newJob(c, "j1", {}).create(), 0);
    // A job with id 0 is inserted directly; the fetches below return only j1 and j2, so it is not
    // listed.
    ASSERT_TRUE(repo.exec("INSERT INTO JOBS (JOB_ID, NAME, NUM_GROUPS, CREATE_DATE, MODIFY_DATE) VALUES (0, 'j0', 0, "
                          "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"));

    // A list that was never opened fetches nothing and records status 2; opening a holder built
    // with no connection also gives 2.
    QVJobListImp notOpen(DBConnection(repo.persistence()));
    EXPECT_TRUE(notOpen.fetch(5).empty());
    EXPECT_EQ(notOpen.getLastStatus(), 2);
    EXPECT_EQ(QVJobListHolder().open(), 2);

    QVJobListHolder holder{DBConnection(repo.persistence())};
    ASSERT_EQ(holder.open(), 0);
    // release hands the opened list to the caller, who must delete it; here the unique_ptr does
    // that.
    std::unique_ptr<QVJobList> list(holder.release());
    // Opening a list that is already open gives 2.
    EXPECT_EQ(list->open(), 2);
    std::list<QVJob> jobs = list->fetch(2);
    ASSERT_EQ(jobs.size(), 2u);
    // j1 comes first even though j2 was created first.
    EXPECT_EQ(jobs.front().getName(), "j1");
    EXPECT_EQ(jobs.front().getNumGroups(), 0);
    EXPECT_EQ(jobs.back().getName(), "j2");
    EXPECT_EQ(jobs.back().getNumGroups(), 2);
    // List entries carry the group count but not the groups themselves.
    EXPECT_EQ(jobs.back().groupsSize(), 0u);
    // After both jobs have been fetched, the list has nothing more to give.
    EXPECT_TRUE(list->fetch(2).empty());
}
