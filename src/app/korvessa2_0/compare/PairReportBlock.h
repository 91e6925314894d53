#pragma once
// Makes a block of lines reach a report whole. While the block lives, the
// calling thread's prints are held (PairReportHold); when it ends, they go to
// the report in one print, which a report shared by several threads writes
// under its lock, so no other thread's lines land inside the block. Under an
// outer hold (a side's work run beside the other's) that print is held in
// turn, whole.
//
//   { PairReportBlock block(report); report.printf("Row in sync\n"); report.writeRowValues(...); }
//
// Only prints meant for this report may be made while the block lives.
#include <optional>

#include "app/korvessa2_0/compare/PairReportHold.h"

class PairReport;

class PairReportBlock {
public:
    explicit PairReportBlock(PairReport& report);
    // Prints what was held, if anything, in one print.
    ~PairReportBlock();
    PairReportBlock(const PairReportBlock&) = delete;
    PairReportBlock& operator=(const PairReportBlock&) = delete;

private:
    PairReport& report_;
    std::optional<PairReportHold> hold_;
};
