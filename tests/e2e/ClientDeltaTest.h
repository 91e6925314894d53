#pragma once
// korvcli running compare pair d1 (table U, delta processing enabled) and f1
// (the same table in full) through the server and two korvagent managers,
// with what each run left behind.
#include <sqlite3.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "ClientRunTest.h"
#include "FileText.h"

namespace e2etest {

class ClientDeltaTest : public ClientRunTest {
protected:
    // d1 compares U with delta processing, f1 the same table in full.
    std::vector<std::string> layout() const override { return {"J", "G1=d1:U:delta,f1:U"}; }

    // Runs statements on a sample file, as a writer beside the agents.
    void write(const std::string& file, const std::vector<std::string>& statements)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        for (const std::string& sql : statements) {
            char* error = nullptr;
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
                << sql << ": " << (error ? error : "");
            sqlite3_free(error);
        }
        sqlite3_close(db);
    }
    // Both sides' U as the sample writes it: the same 1000 rows.
    void restoreU()
    {
        const std::vector<std::string> restore = {
            "DELETE FROM U", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                             "INSERT INTO U SELECT i, 'label ' || i, i * 7 FROM n"};
        write(sourceDb_, restore);
        write(targetDb_, restore);
    }

    // One pair run through korvcli, waited for, with what it left behind.
    struct PairRun {
        ClientResult client;
        RunNumbers id;
        Finished stats;
        std::string report;
        std::vector<std::string> oosXml; // the row-diff elements, in order
        std::vector<int> oosXmlCodes; // the generate call's fault codes
    };
    PairRun runPair(const std::string& pair, const std::vector<std::string>& more = {})
    {
        PairRun run;
        std::vector<std::string> args = {"-j", "J", "-g", "G1", "-c", pair};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("-w");
        run.client = korvcli(args);
        run.id = printedRunId(run.client.out);
        for (const Finished& f : finishedById({run.id.run, 0, 0}, 3))
            if (f.type == 2 && f.name == pair)
                run.stats = f;
        if (!run.stats.reportFile.empty())
            run.report = readFile(run.stats.reportFile);
        Call c = call();
        qv__RunId wireId = wireRunId(run.id.run, run.stats.runId.group, run.stats.runId.pair);
        qv__FinishedStatsGenerateOOSXMLResponse r;
        Answer a = answerOf(soap_call_qv__FinishedStatsGenerateOOSXML(c.soap(), c.url(), nullptr, &wireId, r), c);
        run.oosXmlCodes = a.codes;
        if (a.status == SOAP_OK && r.oosxml_directory) {
            const std::string chunk = readFile(std::string(r.oosxml_directory) + "/" + pair + ".0");
            std::regex element("<row-diff[^>]*>[\\s\\S]*?</row-diff>");
            for (std::sregex_iterator i(chunk.begin(), chunk.end(), element), end; i != end; ++i)
                run.oosXml.push_back(i->str());
        }
        return run;
    }
};

// A pair run's out-of-sync rows: {inserts, deletes, updates}.
inline std::vector<long long> counts(const Finished& f)
{
    return {f.inserts, f.deletes, f.updates};
}

// The value of each "label: number" line korvcli printed for the counts of
// out-of-sync rows and the outcome.
inline std::vector<std::string> outcomeLines(const std::string& out)
{
    std::vector<std::string> lines;
    for (const char* label :
         {"Number of Rows Out Of Sync", "Number of Inserts Out Of Sync", "Number of Deletes Out Of Sync",
          "Number of Updates Out Of Sync", "Job Completion Status"}) {
        std::smatch m;
        if (std::regex_search(out, m, std::regex(std::string(label) + ": ([^\n]*)\n")))
            lines.push_back(std::string(label) + ": " + m[1].str());
        else
            lines.push_back(std::string(label) + " missing");
    }
    return lines;
}

// The pair report's counts of the initial compare and the confirm step, in
// order (their titles and values: "inserts: 3"), without times and rates.
inline std::vector<std::string> reportCounts(const std::string& report)
{
    std::vector<std::string> counts;
    std::regex count("\n *(Rows out-of-sync|Rows confirmed|Rows in-sync-after-in-flight|Rows in-flight|inserts|updates|"
                     "deletes|Comparisons performed): (\\d+)\n");
    for (std::sregex_iterator i(report.begin(), report.end(), count), end; i != end; ++i)
        counts.push_back((*i)[1].str() + ": " + (*i)[2].str());
    return counts;
}

// The rows skipped in each side's last row-hash statistics of a report:
// {source, target}, -1 where a side has none.
inline std::pair<long long, long long> rowsSkipped(const std::string& report)
{
    std::pair<long long, long long> skipped{-1, -1};
    std::regex block("Performance Statistics for (source|target) Rowhash[\\s\\S]*?rows skipped: (\\d+)\n");
    for (std::sregex_iterator i(report.begin(), report.end(), block), end; i != end; ++i)
        ((*i)[1].str() == "source" ? skipped.first : skipped.second) = std::stoll((*i)[2].str());
    return skipped;
}

} // namespace e2etest
