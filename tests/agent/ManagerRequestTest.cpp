// The manager's START request parser.
#include "agent/AgentManager.h"

#include <gtest/gtest.h>

namespace {

TEST(StartRequest, FieldsAndParams)
{
    struct Case {
        std::string request;
        bool ok;
        std::string session;
        bool trace;
    } cases[] = {
        {"KORVESSA\tSTART\tKORVAGT\tPARAMS\tkorvessafile s1\t", true, "s1", false},
        {"KORVESSA\tSTART\tKORVAGT\tCPU\t2\tPRI\t150\tNAME\t$AG1\tPARAMS\tkorvessafile run.7$x-y trace  debugme \t",
         true, "run.7$x-y", true},
        {"KORVESSA\tSTART\tKORVAGT\tPARAMS\tkorvessafile s1", false, "", false}, // no final TAB
        {"KORVESSA\tSTART\tOTHER\tPARAMS\tkorvessafile s1\t", false, "", false}, // another program
        {"KORVESSA\tSTART\tKORVAGT\tPARAMS\tkorvessafile a/b\t", false, "", false}, // path characters
        {"KORVESSA\tSTART\tKORVAGT\tPARAMS\tkorvessafile " + std::string(201, 'a') + "\t", false, "", false},
        {"KORVESSA\tSTART\tKORVAGT\tPARAMS\tother s1\t", false, "", false},
        {"KORVESSA\tSTART\tKORVAGT\tPARAMS\tkorvessafile s1 rm\t", false, "", false},
        {"KORVESSA\tSTART\tKORVAGT\tCPU\t2\t", false, "", false}, // no PARAMS
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        std::string session, error;
        bool trace = false;
        EXPECT_EQ(parseStartRequest(c.request, &session, &trace, &error), c.ok) << error;
        if (!c.ok)
            continue;
        EXPECT_EQ(session, c.session);
        EXPECT_EQ(trace, c.trace);
    }
}

} // namespace
