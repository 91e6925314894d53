// The agent connections' table of synchronized connections, made once for
// the whole test program: the streams under test take their agents' places
// in it.

#include <gtest/gtest.h>

#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"

namespace {

class AgentSyncTableEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RHSAgentSyncTable::instance(7); }
    void TearDown() override { RHSAgentSyncTable::destroyInstance(); }
};
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new AgentSyncTableEnvironment);

} // namespace
