// Rows a host reports in flight: the confirm step's decision through to the
// report, the counts and the run history, with a scripted host in front of
// the target's korvagent that marks every row it checks as in flight.
#include <cstdio>
#include <string>
#include <vector>

#include "ExtraJobFixture.h"
#include "FileText.h"
#include "ScriptedHostProxy.h"
#include "app/korvessa2_0/compare/oos/COOSFileInput.h"
#include "app/korvessa2_0/compare/oos/COOSInput.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class RunJobInFlight : public ExtraJobFixture { };

// Byte 0 of a check answer's payload is the host's in-flight mark.
bool markInFlight(const std::string& request, bool forwarded, std::string& reply)
{
    if (forwarded && ScriptedHostProxy::isRequest(request, "rqst-check-row-oos")) {
        const size_t nul = reply.find('\0');
        if (nul != std::string::npos && nul + 1 < reply.size())
            reply[nul + 1] = 'Y';
    }
    return false;
}

// The status of every record of an out-of-sync file, in order.
std::vector<int32_t> recordStatuses(const std::string& path)
{
    COOSFileInput file(path);
    COOSInput input(file);
    std::vector<int32_t> statuses;
    if (!input.open())
        return {-1};
    EXPECT_FALSE(input.readHeader().hasError());
    for (OOSRec rec = input.read(); !rec.getFlag(); rec = input.read())
        statuses.push_back(rec.getStatus());
    return statuses;
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(RunJobInFlight, RowsTheTargetReportsInFlightAreWrittenAndCountedInFlight)
{
    start("", {{QVProfile::COOSRptDtlsOutRecordDtls, "true"}});
    makeTable("F", 300);
    // Two changed rows, a row missing from the target and one it has extra.
    sqliteExec(tables_->file("target.db"),
               "UPDATE F SET B = 'changed' WHERE ID IN (50, 70); DELETE FROM F WHERE ID = 60; "
               "INSERT INTO F VALUES (400, 1, 'extra');");
    ScriptedHostProxy target(targetManager_->port(), markInFlight);
    addConnection(31, "ftarg", target.port());
    addPairJob("JF", "GF", "f1", "F", "src", "ftarg", false);

    const std::string run = runOnce("JF", false);
    size_t checks = 0;
    for (const std::string& r : target.requests())
        checks += ScriptedHostProxy::isRequest(r, "rqst-check-row-oos") ? 1 : 0;
    EXPECT_EQ(checks, 4u);

    // All four stay out of sync as in flight, none persistent, in the report
    // and in the out-of-sync file.
    EXPECT_EQ(rows("COMPARE_PAIR_RUNS", {"RUN_ID", "NUM_ROWS_OOS", "NUM_ERRORS"}), (Rows{{run, "4", "0"}}));
    const Rows report = rows("COMPARE_PAIR_RUNS", {"RPT_FILE_NAME", "OOS_FILE_NAME"});
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(recordStatuses(report[0][1]), (std::vector<int32_t>{2, 2, 2, 2}));
    const std::string text = readFile(report[0][0]);
    EXPECT_EQ(count(text, "Row in flight (optype: "), 4u) << text;
    const size_t block = text.find("*** Summarizing Still-Changing Rows ***");
    ASSERT_NE(block, std::string::npos) << text;
    char expected[256];
    snprintf(expected, sizeof expected, "%30s: 4\n%30s: 1\n%30s: 2\n%30s: 1\n", "Rows in-flight", "inserts", "updates",
             "deletes");
    EXPECT_NE(text.find(expected, block), std::string::npos) << text.substr(block);
    const size_t persistent = text.find("*** Summarizing Persistently Out-of-Sync Rows ***");
    ASSERT_NE(persistent, std::string::npos);
    snprintf(expected, sizeof expected, "%30s: 0\n", "Rows out-of-sync");
    EXPECT_NE(text.find(expected, persistent), std::string::npos) << text.substr(persistent);
}

} // namespace
