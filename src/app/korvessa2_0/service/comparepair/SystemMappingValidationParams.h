#pragma once
// The two agents and the two connection definitions a mapping or validation
// call works with. Either the client's metadata session already holds the
// agents (both connection handles given: the agents are shared with the
// session and stay with it), or the call starts one "meta" agent per side
// through the connections' managers and logs it on; those agents belong to
// this object and hang up when it goes, on every path out of the call.
//
//     SystemMappingValidationParams params(srcHandle, targHandle, pair, context.getMetaSession(), errors, connection);
//     if (!params.connect())
//         return false; // errors says why
//     SystemMapping mapping(&params.getSrcAgent(), &params.getTargAgent(), params.getSrcConnection(), ...);
//
// The source side is always done first, and a failing source side stops
// before the target side. One object per call, on the serving thread.
#include <cstdint>

#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/service/errors/SoapError.h"

class SystemMappingValidationParams {
public:
    // The compare pair names the two connections; the error list and the
    // repository connection are the operation's own (shared handles).
    SystemMappingValidationParams(uint64_t srcConnHandle, uint64_t targConnHandle, const QVComparePair& comparePair,
                                  const MetaSession& metaSession, const SoapError& error,
                                  const DBConnection& repository);
    virtual ~SystemMappingValidationParams();

    // Both handles non-zero: the session's agents of those handles (code 4
    // "Connection" when either is not one of them, and nothing is started),
    // then both connections are loaded. Otherwise a started, logged-on agent
    // per side. False after adding the reason's codes.
    bool connect();

    RHSAgent& getSrcAgent() { return srcAgent; }
    RHSAgent& getTargAgent() { return targAgent; }
    QVConnection& getSrcConnection() { return srcConnection; }
    QVConnection& getTargConnection() { return targConnection; }

    uint64_t srcConnHandle;
    uint64_t targConnHandle;
    QVComparePair comparePair;
    MetaSession metaSession;
    SoapError error;
    DBConnection repository;
    QVConnection srcConnection;
    QVConnection targConnection;
    RHSAgent srcAgent;
    RHSAgent targAgent;

private:
    // The side's connection by the name the compare pair gives: code 2
    // ("Connection", name) when it does not exist, 30 on a repository
    // failure, 31 otherwise.
    bool loadConnection(QVComparePair::side side);
    // Loads the side's connection, starts a "meta" agent on its manager and
    // logs it on with the connection's user and password: 16 or 28 with the
    // agent's error when that fails.
    bool startAgent(QVComparePair::side side);
    // Code 26 with the agent's error, and 27 with its remote error when the
    // agent replied with one.
    void addAgentError(const RHSAgent& agent);
};
