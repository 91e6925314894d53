#pragma once
// A compare pair in the light wire form that a group shows for each of its
// pairs: names, tables with their catalog and schema, state, dates, profile
// and the mapping and partition flags; no columns.
#include <stdsoap2.h>

#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"

struct qv__ComparePairLite;

void toSoapComparePairLite(struct soap* soap, const QVComparePair& from, qv__ComparePairLite& to);
