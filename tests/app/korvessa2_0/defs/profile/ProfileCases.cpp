// Profile create, load, update and remove on a fresh repository of each kind.
#include "ProfileCases.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <list>
#include <memory>
#include <thread>
#include <vector>

#include "app/korvessa2_0/core/repository/BaseProfileSettings.h"
#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/defs/profile/QVProfileList.h"
#include "app/korvessa2_0/defs/profile/QVProfileListImp.h"
#include "platform/db/RWDBFunctions.h"
#include "support/RepositoryTestSupport.h"

namespace {

// One PROFILE_DETAILS row as detailRows reads it. The value fields are filled even for a NULL
// column, so the two Null flags are what tell NULL apart from zero or empty text.
struct Row {
    int paramId = 0;
    int subId = -1;
    std::string type;
    bool intNull = true;
    long intVal = 0;
    bool strNull = true;
    std::string str;
};

// Opens its own connection on each call and returns every detail row of one profile, ordered by
// PARAM_ID so a test can index rows by ascending setting number. It returns an empty vector when
// the profile has no rows or does not exist.
std::vector<Row> detailRows(Persistence& p, int profileId)
{
    DBConnection c(p);
    RWDBTable t = c.table("PROFILE_DETAILS");
    RWDBSelector s = c.selector();
    s << t["PARAM_ID"] << t["PARAM_SUBID"] << t["PARAM_TYPE"] << t["INT_VAL"] << t["STR_VAL"];
    s.where(t["PROFILE_ID"] == profileId);
    s.orderBy(t["PARAM_ID"]);
    DBSelectorReader r = c.reader(s);
    std::vector<Row> rows;
    // Any result that is not positive ends the loop, including the end of the rows.
    while (c.fetch(r) > 0) {
        Row row;
        row.paramId = r["PARAM_ID"].asInt();
        row.subId = r["PARAM_SUBID"].asInt();
        row.type = r["PARAM_TYPE"].asString();
        row.intNull = r["INT_VAL"].isNull();
        row.intVal = r["INT_VAL"].asLong();
        row.strNull = r["STR_VAL"].isNull();
        row.str = r["STR_VAL"].asString();
        rows.push_back(row);
    }
    return rows;
}

// Writes a detail row straight into the table, bypassing QVProfile, so a test can plant rows that
// create would never write. A non-null str makes a string row whose INT_VAL is still written, and
// a null str makes an integer row. PARAM_SUBID is always 0.
void addDetail(Persistence& p, int profileId, int paramId, long intVal, const char* str)
{
    DBConnection c(p);
    RWDBInserter ins = c.table("PROFILE_DETAILS").inserter();
    ins.set("PROFILE_ID", profileId);
    ins.set("PARAM_ID", paramId);
    ins.set("PARAM_SUBID", 0);
    // The type codes carry a trailing space, the same form as the rows create writes ("S " and "I
    // " in the create test).
    ins.set("PARAM_TYPE", str ? "S " : "I ");
    ins.set("INT_VAL", intVal);
    ins.set("STR_VAL", str ? RWDBExpr(str) : RWDBExpr());
    c.execute(ins);
    // Being a fatal assertion in a void helper, a failure returns from this helper only; the
    // calling test goes on.
    ASSERT_FALSE(c.hasError());
}

// Returns the last PROFILE_ID read from PROFILE_KEY, or -1 when the table is empty. The tests use
// it as the highest id handed out: 3 on a fresh repository with profiles 0 to 3, and 4 after one
// create.
int keyValue(Persistence& p)
{
    DBConnection c(p);
    RWDBTable t = c.table("PROFILE_KEY");
    RWDBSelector s = c.selector();
    s << t["PROFILE_ID"];
    DBSelectorReader r = c.reader(s);
    int value = -1;
    while (c.fetch(r) > 0)
        value = r["PROFILE_ID"].asInt();
    return value;
}

struct ProfileRow {
    int id = -1;
    std::string name;
    bool descriptionNull = true;
    std::string description;
    RWDateTime created, modified;
};

// Every PROFILES row ordered by id, each read on its own connection.
std::vector<ProfileRow> profileRows(Persistence& p)
{
    DBConnection c(p);
    RWDBTable t = c.table("PROFILES");
    RWDBSelector s = c.selector();
    s << t["PROFILE_ID"] << t["NAME"] << t["DESCRIPTION"] << t["CREATE_DATE"] << t["MODIFY_DATE"];
    s.orderBy(t["PROFILE_ID"]);
    DBSelectorReader r = c.reader(s);
    std::vector<ProfileRow> rows;
    while (c.fetch(r) > 0) {
        ProfileRow row;
        row.id = r["PROFILE_ID"].asInt();
        row.name = r["NAME"].asString();
        row.descriptionNull = r["DESCRIPTION"].isNull();
        row.description = r["DESCRIPTION"].asString();
        row.created = r["CREATE_DATE"].asDateTime().toDateTime();
        row.modified = r["MODIFY_DATE"].asDateTime().toDateTime();
        rows.push_back(row);
    }
    return rows;
}

// Finds the first row with exactly this name. The pointer points into the vector, so it is only
// good while the vector lives. The tests therefore either keep the vector in a named variable or
// use the pointer within the same full expression as a temporary vector.
const ProfileRow* findRow(const std::vector<ProfileRow>& rows, const std::string& name)
{
    for (const ProfileRow& r : rows)
        if (r.name == name)
            return &r;
    return nullptr;
}

// Sleeps so that a later write stamps a modify date that differs from the one before. The update
// tests compare these dates, and the staleness check depends on it.
void letClockMove()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

using A = QVProfile;

} // namespace

// A fresh repository holds exactly four profiles. Ids 0 and 1 are the base profiles, and the two
// reserved names sit at ids 2 or above.
TEST_P(ProfileCases, FreshRepositoryHoldsTheSeededProfilesAndControlRow)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    std::vector<ProfileRow> rows = profileRows(repo.persistence());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, 0);
    EXPECT_EQ(rows[1].id, 1);
    ASSERT_NE(findRow(rows, "$system-default"), nullptr);
    ASSERT_NE(findRow(rows, "$default"), nullptr);
    EXPECT_GE(findRow(rows, "$system-default")->id, 2);
    EXPECT_GE(findRow(rows, "$default")->id, 2);
    int highest = 0;
    for (const ProfileRow& r : rows) {
        EXPECT_TRUE(r.modified.isValid()) << r.name;
        // Only base profile 1 stores settings, one row for each it seeds.
        EXPECT_EQ(detailRows(repo.persistence(), r.id).size(), r.id == 1 ? kBaseProfileSettingCount : 0u) << r.name;
        highest = std::max(highest, r.id);
    }
    // PROFILE_KEY holds the highest id handed out so far, not the next one.
    EXPECT_EQ(keyValue(repo.persistence()), highest);

    DBConnection c(repo.persistence());
    RWDBTable t = c.table("KORVESSA_CONTROL");
    RWDBSelector s = c.selector();
    s << t["LASTBOOT_DATE"] << t["BOOT_COUNT"] << t["MINIMUM_VERSION"] << t["CURRENT_VERSION"];
    DBSelectorReader r = c.reader(s);
    // The control table has exactly one row; the second fetch returning 0 proves there is no
    // other.
    ASSERT_EQ(c.fetch(r), 1);
    // No boot has been recorded yet: the date is NULL and the count is 0.
    EXPECT_TRUE(r["LASTBOOT_DATE"].isNull());
    EXPECT_EQ(r["BOOT_COUNT"].asInt64(), 0);
    EXPECT_EQ(r["MINIMUM_VERSION"].asInt64(), 196612);
    EXPECT_EQ(r["CURRENT_VERSION"].asInt64(), 196613);
    EXPECT_EQ(c.fetch(r), 0);
}

TEST_P(ProfileCases, CreateStoresRowAndSettingsAndLoadReadsThemBack)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    QVProfile p(c);
    p.setName("nightly");
    p.setDescription("Nightly checks");
    p.setValue(A::InitCompRptDtls, QVProfileValue("full", false));
    p.setValue(A::SortMem, QVProfileValue("12MB", true)); // flag ignored: stored as own
    p.setValue(A::SortNumThreads, QVProfileValue("none", false));
    p.setValue(A::SourceTempDirectory, QVProfileValue("", false));
    p.setValue(A::ProfileGeneralMaxParallelCompares, QVProfileValue("-3", false));
    // Setting numbers run from 1 to 59 (fromAttribute(60) is 0), so create skips this one, and
    // five detail rows are written instead of six.
    p.setValue(static_cast<A::QVProfileAttribute>(60), QVProfileValue("never stored", false));
    // The new id is one above the key value 3, and the key now holds 4.
    ASSERT_EQ(p.create(), 0);
    EXPECT_EQ(p.getId(), 4);
    // Create leaves the change token at 0; only a load fills it from the modify date.
    EXPECT_EQ(p.getModifyDateHash(), 0u);
    EXPECT_EQ(keyValue(repo.persistence()), 4);

    std::vector<Row> rows = detailRows(repo.persistence(), 4);
    // The rows in PARAM_ID order: 201 "full" as a string; 902 from "12MB" read atoi-style as 12
    // with a NULL string; 903 from "none" as 0; 904 empty text; 1303 as -3.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].paramId, 201);
    EXPECT_EQ(rows[0].type, "S ");
    EXPECT_EQ(rows[0].str, "full");
    // A string setting still writes 0 into INT_VAL.
    EXPECT_EQ(rows[0].intVal, 0);
    EXPECT_EQ(rows[0].subId, 0);
    EXPECT_EQ(rows[1].paramId, 902);
    EXPECT_EQ(rows[1].type, "I ");
    EXPECT_EQ(rows[1].intVal, 12);
    EXPECT_TRUE(rows[1].strNull);
    EXPECT_EQ(rows[2].paramId, 903);
    EXPECT_EQ(rows[2].intVal, 0); // no number
    EXPECT_EQ(rows[3].paramId, 904);
    EXPECT_EQ(rows[3].type, "S ");
    EXPECT_TRUE(rows[3].strNull); // empty text is NULL
    EXPECT_EQ(rows[4].paramId, 1303);
    EXPECT_EQ(rows[4].intVal, -3);

    // Loading by name and loading by id must reach the same row. The first argument of load picks
    // the key, and the second asks for the settings too.
    for (bool byName : {true, false}) {
        QVProfile q(c);
        if (byName)
            q.setName("nightly");
        else
            q.setId(4);
        ASSERT_EQ(q.load(byName, true), 0) << byName;
        EXPECT_EQ(q.getName(), "nightly");
        EXPECT_EQ(q.getId(), 4);
        EXPECT_EQ(q.getDescription(), "Nightly checks");
        EXPECT_TRUE(q.isDetailsLoaded());
        // Its own five settings and, as defaults, the base profile's others.
        size_t own = 0;
        for (const auto& setting : q)
            own += setting.second.isDefault() ? 0 : 1;
        EXPECT_EQ(own, 5u);
        EXPECT_EQ(q.size(), kBaseProfileSettingCount) << "the five are among the base profile's settings";
        EXPECT_EQ(q.getValue(A::InitCompRptDtls).getValue(), "full");
        // An integer setting reads back as the stored number, "12", not the text "12MB" that was
        // set.
        EXPECT_EQ(q.getValue(A::SortMem).getValue(), "12");
        EXPECT_FALSE(q.getValue(A::SortMem).isDefault());
        EXPECT_EQ(q.getValue(A::SortNumThreads).getValue(), "0");
        EXPECT_EQ(q.getValue(A::SourceTempDirectory).getValue(), "");
        EXPECT_EQ(q.getValue(A::ProfileGeneralMaxParallelCompares).getValue(), "-3");
        EXPECT_TRUE(q.getModifyDate().isValid());
        // A load with details sets the change token to the hash of the stored modify date. A
        // create leaves it at 0, as checked above.
        EXPECT_EQ(q.getModifyDateHash(), q.getModifyDate().hash());
        EXPECT_NE(q.getModifyDateHash(), 0u);
    }

    // Without details: the row only; settings and the details mark stay.
    QVProfile bare(c);
    bare.setName("nightly");
    bare.setValue(A::TimerStats, QVProfileValue("kept", false));
    // A load without details leaves the settings already held in place, so the one set before the
    // load is still there and is the only one.
    ASSERT_EQ(bare.load(true, false), 0);
    EXPECT_FALSE(bare.isDetailsLoaded());
    EXPECT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare.getValue(A::TimerStats).getValue(), "kept");
}

TEST_P(ProfileCases, CreateWritesTheDatesAsTheRepositoryWants)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    // With SQL tracing on, the statements create runs land in the log after the mark and can be
    // read line by line.
    korvtest::setSqlTrace(true);
    size_t mark = korvtest::logMark();
    QVProfile p(c);
    p.setName("dated");
    int status = p.create();
    korvtest::setSqlTrace(false);
    ASSERT_EQ(status, 0);
    bool sawInsert = false;
    for (const std::string& line : korvtest::logSince(mark)) {
        if (line.find("INSERT") == std::string::npos || line.find("PROFILES") == std::string::npos)
            continue;
        sawInsert = true;
        // Only on MariaDB does the INSERT into PROFILES name CREATE_DATE. On SQLite the statement
        // leaves it out, yet the row read below still has a valid date.
        EXPECT_EQ(line.find("CREATE_DATE") != std::string::npos, GetParam() == "mariadb") << line;
    }
    EXPECT_TRUE(sawInsert);
    // A profile with no settings writes no detail rows.
    EXPECT_TRUE(detailRows(repo.persistence(), p.getId()).empty());

    const std::vector<ProfileRow> profiles = profileRows(repo.persistence());
    const ProfileRow* row = findRow(profiles, "dated");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->descriptionNull);
    ASSERT_TRUE(row->created.isValid());
    int64_t skew = row->created.milliSeconds() - RWDateTime::now().milliSeconds();
    // A stored creation date within a minute of now counts as correct.
    EXPECT_LT(std::llabs(skew), 60000) << "dates are stored in UTC";
}

TEST_P(ProfileCases, CreateRefusals)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    QVProfile taken(c);
    taken.setName("$default");
    // A name already in use is refused with 1 before an id is taken, so the key stays at 3.
    EXPECT_EQ(taken.create(), 1);
    EXPECT_EQ(keyValue(repo.persistence()), 3);

    // A failure after the new id leaves neither the row nor the increment.
    ASSERT_TRUE(repo.exec("DROP TABLE PROFILE_DETAILS"));
    QVProfile failing(c);
    failing.setName("half");
    failing.setValue(A::SortMem, QVProfileValue("1", false));
    // Without PROFILE_DETAILS, writing the setting fails after id 4 was taken. The status is 6,
    // and both the key and the PROFILES row are undone.
    EXPECT_EQ(failing.create(), 6);
    EXPECT_EQ(failing.getId(), 4); // what the steps wrote stays in the object
    EXPECT_EQ(keyValue(repo.persistence()), 3);
    EXPECT_EQ(findRow(profileRows(repo.persistence()), "half"), nullptr);

    ASSERT_TRUE(repo.exec("DELETE FROM PROFILE_KEY"));
    DBConnection c2(repo.persistence());
    QVProfile nokey(c2);
    nokey.setName("nokey");
    // With no PROFILE_KEY row, create answers 7 and writes no profile row.
    EXPECT_EQ(nokey.create(), 7);
    EXPECT_EQ(findRow(profileRows(repo.persistence()), "nokey"), nullptr);
}

TEST_P(ProfileCases, LoadTakesMissingSettingsFromTheBaseProfiles)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    Persistence& p = repo.persistence();
    // Base profiles of this test's own.
    ASSERT_TRUE(repo.exec("DELETE FROM PROFILE_DETAILS WHERE PROFILE_ID IN (0, 1)"));
    addDetail(p, 0, 201, 0, "base0");
    addDetail(p, 0, 202, 10, nullptr);
    addDetail(p, 0, 1303, 5, nullptr);
    addDetail(p, 1, 201, 0, "base1");
    addDetail(p, 1, 903, 3, nullptr);
    addDetail(p, 1, 999, 1, nullptr); // no setting has this number
    DBConnection c(p);
    QVProfile own(c);
    own.setName("own");
    own.setValue(A::InitCompRptDtlsErrAlarmThreshold, QVProfileValue("20", false));
    ASSERT_EQ(own.create(), 0);
    // Setting number 208 maps to attribute 0, so a load passes over this row. Together with 999
    // above, this is why "own" ends up with four settings, not five or six.
    addDetail(p, own.getId(), 208, 1, nullptr);

    struct Expect {
        A::QVProfileAttribute attribute;
        const char* value;
        bool isDefault;
    };
    // The lookup order the cases prove: a profile's own rows first, then base profile 1 ("$base"),
    // then base profile 0 ("$system-base"). For example, 201 in "own" or "$default" comes from
    // base1, never base0. "$system-base" has no fallback, so it lacks SortNumThreads and holds
    // only three settings.
    struct Case {
        const char* name;
        std::vector<Expect> values;
    } cases[] = {
        {"own",
         {{A::InitCompRptDtls, "base1", true},
          {A::InitCompRptDtlsErrAlarmThreshold, "20", false},
          {A::SortNumThreads, "3", true},
          {A::ProfileGeneralMaxParallelCompares, "5", true}}},
        {"$base",
         {{A::InitCompRptDtls, "base1", false},
          {A::InitCompRptDtlsErrAlarmThreshold, "10", true},
          {A::SortNumThreads, "3", false},
          {A::ProfileGeneralMaxParallelCompares, "5", true}}},
        {"$system-base",
         {{A::InitCompRptDtls, "base0", false},
          {A::InitCompRptDtlsErrAlarmThreshold, "10", false},
          {A::ProfileGeneralMaxParallelCompares, "5", false}}},
        {"$default",
         {{A::InitCompRptDtls, "base1", true},
          {A::InitCompRptDtlsErrAlarmThreshold, "10", true},
          {A::SortNumThreads, "3", true},
          {A::ProfileGeneralMaxParallelCompares, "5", true}}},
    };
    for (const Case& k : cases) {
        QVProfile q(c);
        q.setName(k.name);
        ASSERT_EQ(q.load(true, true), 0) << k.name;
        // The size check also proves that no other setting slipped in.
        EXPECT_EQ(q.size(), k.values.size()) << k.name;
        for (const Expect& e : k.values) {
            QVProfileValue v = q.getValue(e.attribute);
            EXPECT_EQ(v.getValue(), e.value) << k.name << " " << e.attribute;
            EXPECT_EQ(v.isDefault(), e.isDefault) << k.name << " " << e.attribute;
        }
    }
}

TEST_P(ProfileCases, LoadFailures)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    QVProfile missing(c);
    missing.setName("missing");
    // A name or id that matches no row answers 4.
    EXPECT_EQ(missing.load(true, true), 4);
    QVProfile byId(c);
    byId.setId(4711);
    EXPECT_EQ(byId.load(false, false), 4);

    // A read that fails is a repository failure, not a missing profile.
    ASSERT_TRUE(repo.exec("DROP TABLE PROFILE_DETAILS"));
    QVProfile details(c);
    details.setName("$default");
    // Without details, PROFILE_DETAILS is never read, so dropping it does not matter. With details
    // the read fails with 6, and the details mark stays unset.
    EXPECT_EQ(details.load(true, false), 0);
    EXPECT_EQ(details.load(true, true), 6);
    EXPECT_FALSE(details.isDetailsLoaded());
    ASSERT_TRUE(repo.exec("DROP TABLE PROFILES"));
    DBConnection c2(repo.persistence());
    QVProfile row(c2);
    row.setName("$default");
    // When the PROFILES read itself fails, the answer is 6, not the 4 of a missing profile.
    EXPECT_EQ(row.load(true, false), 6);
}

TEST_P(ProfileCases, LoadJoinsAnOpenTransaction)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    DBTransaction outer(c);
    QVProfile p(c);
    p.setName("$system-default");
    // Load works inside a transaction it did not open and leaves it open. Only the outer commit
    // ends it.
    ASSERT_EQ(p.load(true, true), 0);
    EXPECT_TRUE(c.inTransaction());
    EXPECT_TRUE(outer.commit().isValid());
    EXPECT_FALSE(c.inTransaction());
}

TEST_P(ProfileCases, UpdateRewritesDescriptionAndSettings)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    // A load with details takes in the base profile's settings, which an
    // update then stores as the profile's own: without them, the rows below
    // are this test's alone.
    ASSERT_TRUE(repo.exec("DELETE FROM PROFILE_DETAILS WHERE PROFILE_ID = 1"));
    DBConnection c(repo.persistence());
    QVProfile p(c);
    p.setName("weekly");
    p.setDescription("first");
    p.setValue(A::SortMem, QVProfileValue("64", false));
    p.setValue(A::TimerStats, QVProfileValue("true", false));
    ASSERT_EQ(p.create(), 0);

    QVProfile q(c);
    q.setName("weekly");
    // This load also sets q's change token from the stored modify date, which update checks
    // against.
    ASSERT_EQ(q.load(true, true), 0);
    RWDateTime before = findRow(profileRows(repo.persistence()), "weekly")->modified;
    letClockMove();
    q.setDescription("");
    q.setValue(A::SortMem, QVProfileValue("128", false));
    q.setValue(A::XmlAutoOutput, QVProfileValue("yes", false));
    // With the id cleared, the update must find the profile by name and write its id back, as the
    // next check shows.
    q.setId(0);
    ASSERT_EQ(q.update(), 0);
    EXPECT_EQ(q.getId(), p.getId());

    const std::vector<ProfileRow> profiles = profileRows(repo.persistence());
    const ProfileRow* row = findRow(profiles, "weekly");
    ASSERT_NE(row, nullptr);
    // An empty description is stored as NULL.
    EXPECT_TRUE(row->descriptionNull);
    EXPECT_GT(row->modified, before);
    std::vector<Row> rows = detailRows(repo.persistence(), p.getId());
    // Update rewrites the full set of settings q holds: TimerStats and SortMem from the load, plus
    // the new XmlAutoOutput. That makes one row each, with SortMem at 902 now 128.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].paramId, 801);
    EXPECT_EQ(rows[1].paramId, 902);
    EXPECT_EQ(rows[1].intVal, 128);
    EXPECT_EQ(rows[2].paramId, 1002);

    // The object was not refreshed: once the stored date moved it is refused.
    letClockMove();
    q.setDescription("again");
    // Status 2 refuses the update and writes nothing, so the description stays NULL.
    EXPECT_EQ(q.update(), 2);
    EXPECT_TRUE(findRow(profileRows(repo.persistence()), "weekly")->descriptionNull);
}

TEST_P(ProfileCases, UpdateOfAProfileChangedByAnotherClientIsRefused)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    // A load with details takes in the base profile's settings, which an
    // update then stores as the profile's own: without them, the rows below
    // are this test's alone.
    ASSERT_TRUE(repo.exec("DELETE FROM PROFILE_DETAILS WHERE PROFILE_ID = 1"));
    DBConnection c1(repo.persistence()), c2(repo.persistence());
    QVProfile mine(c1), theirs(c2);
    mine.setName("$default");
    theirs.setName("$default");
    ASSERT_EQ(mine.load(true, true), 0);
    // Both objects hold the same change token. Whichever updates first moves the stored date, and
    // the other becomes stale.
    ASSERT_EQ(theirs.load(true, true), 0);
    letClockMove();
    theirs.setDescription("theirs");
    ASSERT_EQ(theirs.update(), 0);
    mine.setDescription("mine");
    mine.setValue(A::SortMem, QVProfileValue("1", false));
    // The stale update writes neither its description nor its setting.
    EXPECT_EQ(mine.update(), 2);
    const std::vector<ProfileRow> profiles = profileRows(repo.persistence());
    const ProfileRow* row = findRow(profiles, "$default");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->description, "theirs");
    // $default has no detail rows and base profile 1's rows were deleted, so the successful update
    // wrote none. An empty result therefore shows that SortMem from the refused update was not
    // stored.
    EXPECT_TRUE(detailRows(repo.persistence(), row->id).empty());

    QVProfile unknown(c1);
    unknown.setName("unknown");
    // Update of a name with no row answers 4.
    EXPECT_EQ(unknown.update(), 4);
}

TEST_P(ProfileCases, RemoveDeletesUnreferencedProfilesOnly)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    // Each made profile gets one setting, so it has a detail row whose removal can be checked.
    auto make = [&](const std::string& name) {
        QVProfile p(c);
        p.setName(name);
        p.setValue(A::SortMem, QVProfileValue("5", false));
        EXPECT_EQ(p.create(), 0) << name;
        return p.getId();
    };
    int free = make("free");
    int byJob = make("used-by-job");
    int byPair = make("used-by-pair");
    // A job and a compare pair that refer to the two profiles.
    ASSERT_TRUE(repo.exec("INSERT INTO JOBS (JOB_ID, NAME, PROFILE_ID, CREATE_DATE, MODIFY_DATE) VALUES (1, 'j', " +
                          std::to_string(byJob) + ", CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"));
    ASSERT_TRUE(repo.exec("INSERT INTO COMPARE_PAIRS (COMPARE_PAIR_ID, GROUP_ID, NAME, EXCLUDE, SRC_TABLE_NAME, "
                          "TARG_TABLE_NAME, PKEY_SYSTEM_MAPPED, COLS_SYSTEM_MAPPED, PROFILE_ID, "
                          "DELTA_PROCESSING_ENABLED, CREATE_DATE, MODIFY_DATE, VALIDATION_DATE) VALUES (1, 1, 'p', "
                          "'N ', 's', 't', 'N ', 'N ', " +
                          std::to_string(byPair) + ", 'N ', CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"));

    struct Case {
        const char* name;
        int status;
        int id; // whose rows must survive, or be gone for 0
    } cases[] = {{"used-by-job", 3, byJob}, {"used-by-pair", 3, byPair}, {"$default", 3, 3},
                 {"$system-default", 3, 2}, {"nobody", 4, -1},           {"free", 0, free}};
    for (const Case& k : cases) {
        QVProfile p(c);
        p.setName(k.name);
        EXPECT_EQ(p.remove(), k.status) << k.name;
        // A missing profile has no rows to check.
        if (k.id < 0)
            continue;
        bool rowThere = findRow(profileRows(repo.persistence()), k.name) != nullptr;
        bool detailsThere = !detailRows(repo.persistence(), k.id).empty();
        EXPECT_EQ(rowThere, k.status != 0) << k.name;
        // Details are checked only for the profiles made here, because the reserved profiles have
        // no detail rows to lose.
        if (k.id > 3) {
            EXPECT_EQ(detailsThere, k.status != 0) << k.name;
        }
    }
    QVProfile gone(c);
    gone.setName("free");
    // A removed profile no longer loads and answers 4.
    EXPECT_EQ(gone.load(true, true), 4);
}

TEST_P(ProfileCases, RemoveWhenAReferringTableCannotBeReadIsARepositoryFailure)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    QVProfile p(c);
    p.setName("lonely");
    ASSERT_EQ(p.create(), 0);
    // Once JOBS cannot be read, the reference check fails: remove answers 6 and keeps the row.
    ASSERT_TRUE(repo.exec("DROP TABLE JOBS"));
    QVProfile r(c);
    r.setName("lonely");
    EXPECT_EQ(r.remove(), 6);
    EXPECT_NE(findRow(profileRows(repo.persistence()), "lonely"), nullptr);
}

TEST_P(ProfileCases, NamesAreUniqueAndCompareExactly)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    {
        DBConnection c(repo.persistence());
        RWDBInserter ins = c.table("PROFILES").inserter();
        ins.set("PROFILE_ID", 99);
        ins.set("NAME", "$default");
        ins.set("CREATE_DATE", rwdbSystemDateTime());
        ins.set("MODIFY_DATE", rwdbSystemDateTime());
        c.execute(ins);
        // The repository itself rejects a second row named "$default", whatever its id.
        EXPECT_TRUE(c.hasError()) << "a second $default was stored";
    }
    DBConnection c(repo.persistence());
    QVProfile other(c);
    other.setName("$DEFAULT");
    // Names differ by case only, so "$DEFAULT" is a new name that is neither taken nor reserved.
    ASSERT_EQ(other.create(), 0); // another name, not the reserved one
    QVProfile lower(c);
    lower.setName("$default");
    ASSERT_EQ(lower.load(true, false), 0);
    EXPECT_NE(lower.getId(), other.getId());
    QVProfile upper(c);
    upper.setName("$DEFAULT");
    // Remove finds "$DEFAULT" by exact name, deletes that profile, writes its id back, and leaves
    // "$default" untouched.
    EXPECT_EQ(upper.remove(), 0);
    EXPECT_EQ(upper.getId(), other.getId());
    EXPECT_EQ(lower.load(true, false), 0);
}

TEST_P(ProfileCases, ListShowsEveryProfileButTheBaseOnes)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    QVProfile weekly(c);
    weekly.setName("weekly");
    weekly.setDescription("each week");
    ASSERT_EQ(weekly.create(), 0);

    QVProfileListImp list(DBConnection(repo.persistence()));
    EXPECT_TRUE(list.fetch(1).empty());
    // A fetch before open returns nothing and sets the last status to 2. A second open answers 2
    // as well.
    EXPECT_EQ(list.getLastStatus(), 2);
    ASSERT_EQ(list.open(), 0);
    EXPECT_EQ(list.open(), 2);
    // "$base" and "$system-base" sort first and are passed over without
    // counting toward the batch.
    std::list<QVProfile> first = list.fetch(2);
    std::vector<std::string> names;
    for (const QVProfile& p : first)
        names.push_back(p.getName());
    EXPECT_EQ(names, (std::vector<std::string>{"$default", "$system-default"}));
    EXPECT_FALSE(list.isDone());
    // Only one profile is left, so this batch is short and the list is done.
    std::list<QVProfile> second = list.fetch(2);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second.front().getName(), "weekly");
    EXPECT_EQ(second.front().getDescription(), "each week");
    EXPECT_EQ(second.front().getId(), weekly.getId());
    EXPECT_TRUE(list.isDone());
    EXPECT_TRUE(list.fetch(2).empty());

    QVProfileListHolder holder{DBConnection(repo.persistence())};
    ASSERT_EQ(holder.open(), 0);
    // The unique_ptr takes ownership of the opened list that release returns.
    std::unique_ptr<QVProfileList> owned(holder.release());
    // A batch size of 0 returns nothing without using up the list, so the next fetch of 10 still
    // returns all three listed profiles.
    EXPECT_EQ(owned->fetch(0).size(), 0u);
    EXPECT_EQ(owned->fetch(10).size(), 3u);
    const size_t mark = korvtest::logMark();
    owned->dump();
    // Dump logs a rule of 38 '=' and then the class name.
    EXPECT_EQ(korvtest::logSince(mark), (std::vector<std::string>{std::string(38, '='), "QVProfileList"}));
}
