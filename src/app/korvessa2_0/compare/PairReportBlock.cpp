#include "app/korvessa2_0/compare/PairReportBlock.h"

#include <string>

#include "app/korvessa2_0/compare/PairReport.h"

PairReportBlock::PairReportBlock(PairReport& report) : report_(report)
{
    hold_.emplace();
}

PairReportBlock::~PairReportBlock()
{
    const std::string text = hold_->take();
    // The hold ends first: the block's print goes to the report (or to an
    // outer hold), not back into this one.
    hold_.reset();
    if (!text.empty())
        report_.printf("%s", text.c_str());
}
