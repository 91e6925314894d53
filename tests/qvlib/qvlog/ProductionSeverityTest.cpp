// The severities of the production catalog that decide what a raise does: an
// "Error" reports through the fatal-error output (the server's fatal hook and
// stack trace), a "Warning" or "Information" only reports, and only "Fatal"
// ends the process. Changing one of these in the catalog changes how the
// server reacts to out-of-memory, failed system calls, thread errors and sort
// failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvlib/qvlog/msgAction.h"
#include "qvlib/qvlog/qvmsg.h"

namespace {

std::vector<std::string> actionNames(const CMessageSeverity* severity)
{
    std::vector<std::string> names;
    for (const CAction* action : severity->GetActions())
        names.push_back(action->GetName());
    return names;
}

} // namespace

TEST(ProductionSeverity, CodesThatDecideWhetherTheProcessGoesOn)
{
    struct Case {
        const char* messageClass;
        const char* code;
        const char* severity;
    } cases[] = {
        {"SY", "084", "Error"}, // a system call failed
        {"SY", "088", "Error"}, // out of memory
        {"SY", "542", "Error"}, // thread error
        {"SY", "091", "Error"}, // a file cannot be opened
        {"SY", "096", "Error"}, // a file cannot be written
        {"SY", "136", "Error"}, // a child ended right after its start
        {"SY", "543", "Warning"}, // thread warning: the class default
        {"SY", "072", "Warning"}, // a text longer than its limit
        {"SO", "129", "Error"}, // the external sort reported an error
        {"SO", "130", "Error"}, // an external sort call failed
        {"SO", nullptr, "Error"}, // the whole sort class
        {"NT", "107", "Error"}, // the agent manager cannot be reached
        {"TR", "236", "Information"}, // trace file opened
        {"TR", "238", "Error"}, // no trace file named
        {"CF", "213", "Warning"}, // a settings value not valid
    };
    CMessageFactory* factory = CMessageFactory::GetDefault();
    ASSERT_NE(nullptr, factory);
    for (const Case& c : cases) {
        const CMessageSeverity* severity = factory->GetSeverity(c.messageClass, c.code);
        const std::string id = std::string(c.messageClass) + (c.code ? c.code : "");
        ASSERT_NE(nullptr, severity) << id;
        EXPECT_STREQ(c.severity, severity->GetName()) << id;
    }
}

TEST(ProductionSeverity, EachSeverityHasItsActions)
{
    struct Case {
        const char* messageClass;
        const char* code;
        std::vector<std::string> actions;
    } cases[] = {
        {"TR", "236", {"QVInfo"}},
        {"SY", "072", {"QVWarn"}},
        {"SY", "084", {"QVFatalError"}},
    };
    CMessageFactory* factory = CMessageFactory::GetDefault();
    ASSERT_NE(nullptr, factory);
    for (const Case& c : cases) {
        const CMessageSeverity* severity = factory->GetSeverity(c.messageClass, c.code);
        ASSERT_NE(nullptr, severity) << c.messageClass << c.code;
        EXPECT_EQ(c.actions, actionNames(severity)) << c.messageClass << c.code;
    }
}
