#pragma once
// Body of a QVComparePairRuns: its fields and repository operations.
#include <cstdint>
#include <list>
#include <optional>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/stats/history/QVComparePairRuns.h"
#include "platform/db/RWDBCriterion.h"
#include "platform/db/RWDBTable.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVComparePairRunsImp : public RWBodyBase {
public:
    using LoadSelection = QVComparePairRuns::LoadSelection;

    explicit QVComparePairRunsImp(const DBConnection& connection) : connection_(connection) { }
    ~QVComparePairRunsImp() override;

    int load(LoadSelection selection);
    int insert();
    int remove(bool byRunKey);
    int updateOOSXMLFile();
    int updateOOSFile();
    int forgetOOSFiles(std::list<std::string>& names);

    DBConnection connection_;
    uint32_t runId_ = 0;
    uint32_t jobId_ = 0;
    uint32_t groupId_ = 0;
    uint32_t comparePairId_ = 0;
    uint32_t groupNum_ = 0;
    uint32_t comparePairNum_ = 0;
    RWDateTime startDate_;
    RWDateTime stopDate_;
    uint64_t numRowsCompared_ = 0;
    uint64_t numRowsOOS_ = 0;
    uint64_t numErrors_ = 0;
    std::string oosFileName_;
    std::string oosXMLDirectory_;
    std::string oosXMLFileName_;
    std::string rptFileName_;
    uint64_t numInserts_ = 0;
    uint64_t numDeletes_ = 0;
    uint64_t numUpdates_ = 0;
    uint32_t deltaRunId_ = 0;
    bool cancelled_ = false;
    bool hasDeltas_ = false;
    // What load read for the delta-base check: the rows its confirm step
    // checked (COMPARE_PAIR_STATS) and the rows each side's agents read
    // (its COMPARE_PAIR_DELTAS); empty where the repository has none.
    std::optional<uint64_t> confirmedRows_;
    std::optional<uint64_t> sourceRowsRead_;
    std::optional<uint64_t> targetRowsRead_;

private:
    bool runKeySet() const;
    bool definitionKeySet() const;
    RWDBCriterion runKey(const RWDBTable& t) const;
    RWDBCriterion definitionKey(const RWDBTable& t) const;
    // The run of t may serve as a delta base that lets rows stay out: the
    // same rule as deltaBaseProblem, as a condition of a statement.
    RWDBCriterion cleanDeltaBase(const RWDBTable& t) const;
    // Scalar sub-selects about the run of t: its confirmed rows, and the sum
    // of the rows its agents read on one side.
    RWDBExpr confirmedRowsOf(const RWDBTable& t) const;
    RWDBExpr rowsReadOf(const RWDBTable& t, bool source) const;
    void readRow(const DBSelectorReader& row);
    // Replaces one name's run-details item of the run key with text (none when
    // text is empty); false when a statement failed.
    bool rewriteDetail(int32_t wireId, const std::string& text);
};
