#pragma once
// What an agent's request documents are built from: the compare pair, the
// connections of its two sides, the pair's session parameters and whether
// nulls sort above every value. The run fills one from its work item
// (WorkItem::agentRequest) when it talks to an agent. Its members are handles:
// a copy shares the pair, connections and parameters it was made from.
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/settings/SessionParams.h"

class AgentRequest {
public:
    // A request for the pair, with default session parameters and connections
    // and nulls sorted low.
    explicit AgentRequest(const QVComparePair& pair) : pair_(pair) { }
    AgentRequest(const QVComparePair& pair, const QVConnection& srcConnection, const QVConnection& targConnection,
                 const SessionParams& sessionParams, bool nullsHigh)
        : pair_(pair), srcConnection_(srcConnection), targConnection_(targConnection), sessionParams_(sessionParams),
          nullsHigh_(nullsHigh)
    { }

    QVComparePair& getComparePair() const { return pair_; }
    QVConnection& getSrcConnection() const { return srcConnection_; }
    void setSrcConnection(const QVConnection& connection) { srcConnection_ = connection; }
    QVConnection& getTargConnection() const { return targConnection_; }
    void setTargConnection(const QVConnection& connection) { targConnection_ = connection; }
    SessionParams& getSessionParams() const { return sessionParams_; }
    void setSessionParams(const SessionParams& params) { sessionParams_ = params; }
    bool isNullsHigh() const { return nullsHigh_; }
    void setNullsHigh(bool nullsHigh) { nullsHigh_ = nullsHigh; }
    // Whether a row-hash query of a delta-processing pair carries the base
    // run's change ids (its agent may then skip what did not change); false
    // asks for every row, still with the change ids collected.
    bool withDeltaBase() const { return withDeltaBase_; }
    void setWithDeltaBase(bool with) { withDeltaBase_ = with; }

private:
    // Mutable as in the work item: the getters hand out the shared handles.
    mutable QVComparePair pair_;
    mutable QVConnection srcConnection_;
    mutable QVConnection targConnection_;
    mutable SessionParams sessionParams_;
    bool nullsHigh_ = false;
    bool withDeltaBase_ = true;
};
