#pragma once
// A stored compare pair as the wire's "qv:ComparePair": the summary, the
// group and the profile always, and each part the get flags ask for with its
// "-valid" mark set, so that a client tells a part it did not ask for from an
// empty one. All wire memory is allocated in the call's SOAP context.
#include <cstdint>

#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"

struct soap;
struct qv__Column;
struct qv__ComparePair;
struct qv__ArrayOfCPGetFlags;

// The eight get-flag bits set in any item of the list (absent: none); other
// bits are dropped, so the "full" flag means all eight.
int32_t combineGetFlags(const qv__ArrayOfCPGetFlags* flags);

// Resets the wire column, then name, datatype and datatype number; the
// format attribute always, precision and scale unless -1, timezone unless
// empty. The length stays 0.
void toSoapColumn(struct soap* soap, qv__Column& to, const QVColumn& from);

// The compare pair loaded with the given flags.
qv__ComparePair* toSoapComparePair(struct soap* soap, const QVComparePair& from, int32_t flags);
