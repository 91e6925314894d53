#pragma once
// The run-job fixture with jobs of one pair over tables made by the test:
// further connections (for example to scripted hosts), a job whose one group
// holds one pair, tables made alike on both sides, and a run with the
// confirm step on and no confirm delay.
#include <string>

#include "KorvagentFixture.h"
#include "RunJobFixture.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/defs/job/QVJob.h"
#include "app/korvessa2_0/settings/RunOptions.h"

class ExtraJobFixture : public RunJobFixture {
protected:
    // Job `job` with group `group` holding pair `pair` over table `table`
    // between the connections named, with or without delta processing.
    void addPairJob(const std::string& job, const std::string& group, const std::string& pair, const std::string& table,
                    const std::string& source, const std::string& target, bool delta)
    {
        DBConnection connection(*Persistence::instance());
        QVGroup g(connection);
        g.setName(group);
        g.getSrcConnection().setName(source);
        g.getTargConnection().setName(target);
        ASSERT_EQ(g.create(), 0);
        QVComparePair p(connection);
        p.setGroupName(group);
        p.setName(pair);
        p.setSrcSchemaName("main");
        p.setSrcTableName(table);
        p.setTargSchemaName("main");
        p.setTargTableName(table);
        p.setColsSystemMapped(true);
        p.setPkeySystemMapped(true);
        p.setEnabled(true);
        p.setDeltaProcessingEnabled(delta);
        ASSERT_EQ(p.create(), 0);
        QVJob j(connection);
        j.setName(job);
        j.getProfile().setName("run");
        QVGroup member(connection);
        member.setName(group);
        j.addGroup(member);
        ASSERT_EQ(j.create(), 0);
    }

    void addConnection(int id, const std::string& name, uint16_t port)
    {
        repositoryExec("INSERT INTO CONNECTIONS (CONNECTION_ID, NAME, TYPE, MGR_NAME, PORT, CREATE_DATE, "
                       "MODIFY_DATE) VALUES (" +
                       std::to_string(id) + ", '" + name + "', 'sarvex', '127.0.0.1', " + std::to_string(port) +
                       ", CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)");
    }

    // One run of the job, narrowed with delta processing on or off for the
    // run (every pair kept); its job run id.
    std::string runOnce(const std::string& jobName, bool delta)
    {
        RunJob job = prepared(jobName, {{RunOptions::COOSConfirmDelaySecs, "0"}, {RunOptions::DoCOOSStep, "true"}});
        EXPECT_EQ(job.selectComparePairs({}, 0, {}, QVProfile(), delta), 0) << job.getWork().getPlanError();
        EXPECT_EQ(job.dispatch(), 0);
        EXPECT_TRUE(waitForEnd(job));
        return std::to_string(job.getWork().getRunId().getRunId());
    }

    // Both sides' copies of a table of `rows` rows (ID, A, B).
    static void makeTable(const std::string& name, int rows)
    {
        const std::string sql = "DROP TABLE IF EXISTS " + name + "; CREATE TABLE " + name +
                                " (ID INTEGER PRIMARY KEY, A INTEGER, B TEXT); INSERT INTO " + name +
                                " WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " +
                                std::to_string(rows) + ") SELECT k, k * 7, 'row ' || k FROM n;";
        sqliteExec(tables_->file("source.db"), sql);
        sqliteExec(tables_->file("target.db"), sql);
    }
};
