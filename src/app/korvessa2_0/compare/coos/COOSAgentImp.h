#pragma once
// One side's agent connection of the confirm step: starts an agent of kind
// "coos" through the side's manager, opens its session and logs it on, reads
// the side's table description and has the agent prepare its key lookups,
// then re-reads one row at a time by the key of an out-of-sync record.
//
// Every failure is logged with its message and, when the line was logged,
// written into the compare pair's report; connect and prepare then answer
// false and checkRow a failed reply. An agent that was started is hung up
// when the connection goes. Used by the confirm step's thread only.
//
//   COOSAgent source(new COOSAgentImp(workItem, 0));
//   if (!source->connect() || !source->prepare()) ...count one error...
//   COOSReply reply = source->checkRow(record);
#include <string>

#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/compare/TableInfo.h"
#include "app/korvessa2_0/compare/coos/COOSReply.h"
#include "app/korvessa2_0/compare/oos/OOSRec.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/run/WorkItem.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

class COOSAgentImp : public RWBodyBase {
public:
    // side: 0 source, 1 target.
    COOSAgentImp(const WorkItem& workItem, int side);
    ~COOSAgentImp() override;

    bool connect();
    bool prepare();
    COOSReply checkRow(const OOSRec& record);

    TableInfo& getTable() { return table_; }
    const std::string& getSideName() const { return sideName_; }

private:
    // Logs the text and, when it was logged, writes it into the report.
    void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The message for a request that answered nothing: the agent's own error
    // ("Could not ...") when the agent replied with one, else "Empty ...".
    void failRequest(const char* couldNot, const char* empty);
    // What the agent replied with, else the connection's own error text.
    std::string agentErrorText() const;

    QVConnection connection_;
    QVMgr manager_;
    RHSAgent agent_;
    TableInfo table_;
    int side_;
    std::string sideName_;
    WorkItem workItem_;
    bool started_ = false;
};

class COOSAgent : public RWHandleBase {
public:
    explicit COOSAgent(COOSAgentImp* body) : RWHandleBase(body) { }
    COOSAgentImp* operator->() const { return &static_cast<COOSAgentImp&>(body()); }
};
