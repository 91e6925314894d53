// The two readers' delta skip decision: a side's first word is the one the
// other side hears, whatever that side tells later (a reader that read its
// rows still tells Failed on its way out).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/korvessa2_0/compare/rowhash/DeltaSkipDecision.h"

namespace {

using Outcome = DeltaSkipDecision::Outcome;

TEST(DeltaSkipDecision, TheFirstWordOfASideIsWhatTheOtherHears)
{
    struct Case {
        const char* what;
        std::vector<Outcome> told; // by the source, in order
        Outcome heard; // by the target (Unknown: none yet, its wait stopped)
    };
    const Case cases[] = {
        {"reads, then fails on its way out",
         {DeltaSkipDecision::Reads, DeltaSkipDecision::Failed},
         DeltaSkipDecision::Reads},
        {"skipped, then fails on its way out",
         {DeltaSkipDecision::Skipped, DeltaSkipDecision::Failed},
         DeltaSkipDecision::Skipped},
        {"skipped, then reads", {DeltaSkipDecision::Skipped, DeltaSkipDecision::Reads}, DeltaSkipDecision::Skipped},
        {"fails first", {DeltaSkipDecision::Failed, DeltaSkipDecision::Reads}, DeltaSkipDecision::Failed},
        {"Unknown is no word", {DeltaSkipDecision::Unknown, DeltaSkipDecision::Reads}, DeltaSkipDecision::Reads},
        {"nothing told", {}, DeltaSkipDecision::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeltaSkipDecision decision;
        for (Outcome outcome : c.told)
            decision.tell(0, outcome);
        EXPECT_EQ(c.heard, decision.waitForOther(1, [] { return true; }));
    }
}

// A side already waiting hears the first word too, and a copy of the
// decision (as the other reader holds it) hears the same.
TEST(DeltaSkipDecision, AWaitingSideHearsTheFirstWord)
{
    DeltaSkipDecision decision;
    Outcome heard = DeltaSkipDecision::Unknown;
    std::thread target([copy = decision, &heard]() mutable { heard = copy.waitForOther(1, [] { return false; }); });
    decision.tell(0, DeltaSkipDecision::Reads);
    decision.tell(0, DeltaSkipDecision::Failed);
    target.join();
    EXPECT_EQ(DeltaSkipDecision::Reads, heard);
}

} // namespace
