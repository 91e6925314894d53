#pragma once
// The steps the mapping and validation operations share: the compare pair of
// the call (read by id from the repository, or converted from the request
// and never stored) and, for the by-id variants, the two tables' descriptions
// from the call's agents.
#include <cstdint>

#include "app/korvessa2_0/agent/reply/MetaTableDescription.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"

class RHSAgent;
class SoapError;
class SystemMapping;
class SystemMappingValidationParams;
struct qv__ComparePair;
struct qv__GroupLite;

// The pair of the group by id, read with the get flags; its group supplies
// the two connection names. Code 2 ("Compare Pair", name), 30 or 31 when the
// read fails.
bool loadComparePairById(SoapError& errors, const qv__GroupLite& group, unsigned id, int32_t flags, QVComparePair& pair,
                         const DBConnection& connection);
// The pair as the request gives it, with the connections named by the
// request's group and every conversion check; no name check.
bool comparePairFromRequest(SoapError& errors, const qv__GroupLite& group, const qv__ComparePair& from,
                            QVComparePair& pair);
// The source's, then the target's table description from the call's agents.
// A side that gives none adds code 27 with its agent's remote error and ends
// the step (the target is not asked after a failed source).
bool describeTables(SoapError& errors, SystemMappingValidationParams& params, MetaTableDescription& source,
                    MetaTableDescription& target);
// After a failed mapping build: the failed side's agent's remote error
// (code 27) when it replied with one, else the agent error the mapping
// recorded (code 26).
void reportMappingError(SoapError& errors, SystemMapping& mapping, const RHSAgent& srcAgent, const RHSAgent& targAgent);
