/*
 * Holds the data fields a QVFinishedRun handle reads and writes. The handle's accessors touch them
 * directly, so they are public and carry their defaults as in-class initializers.
 */
#pragma once
// Body of a QVFinishedRun: the fields of one finished-run search result.
#include <cstdint>
#include <string>

#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVFinishedRunImp : public RWBodyBase {
public:
    QVFinishedRunImp() = default;
    // Marked override, so RWBodyBase's destructor is virtual and deleting the body through the
    // base releases these members.
    ~QVFinishedRunImp() override;

    int32_t type_ = 0;
    int32_t runId_ = 0;
    int32_t groupNum_ = 0;
    int32_t comparePairNum_ = 0;
    int32_t jobId_ = 0;
    std::string jobName_;
    int32_t groupId_ = 0;
    std::string groupName_;
    int32_t comparePairId_ = 0;
    std::string comparePairName_;
    int32_t numComparePairs_ = 0;
    int32_t numComparePairsErrors_ = 0;
    int32_t numComparePairsOOS_ = 0;
    int32_t numComparePairsNoOOS_ = 0;
    int32_t numComparePairsCancelled_ = 0;
    std::string rptFileName_;
    std::string oosFileName_;
    std::string oosXMLDirectory_;
    std::string oosXMLFileName_;
    uint64_t numRowsCompared_ = 0;
    uint64_t numRowsOOS_ = 0;
    uint64_t numErrors_ = 0;
    uint64_t numInserts_ = 0;
    uint64_t numDeletes_ = 0;
    uint64_t numUpdates_ = 0;
    int32_t cancelled_ = 1;
    // Default-made date-times are unset (not valid).
    RWDateTime startDate_;
    RWDateTime stopDate_;
    RWDateTime parentStartDate_;
    RWDateTime parentStopDate_;
    RWDateTime jobStartDate_;
    RWDateTime jobStopDate_;
    RWDateTime deltaStartTime_;
    int32_t deltaRunId_ = 0;
};
