#pragma once
// The wire compare pair ("qv:ComparePair") turned into a QVComparePair, with
// the checks the repository does not make: partition names, duplicate
// partition names, a schema or catalog per side, and key columns unless the
// keys are system-mapped. Create and the validation and mapping requests use
// fromSoapComparePair whole; the update takes the pieces it needs in its own
// order, since it applies only the parts the request marks as given.
//
//     QVComparePair pair(connection);
//     if (!fromSoapComparePair(errors, *group, *comparePair, pair))
//         return false; // errors holds the codes of the failed checks
//
// Every check adds its codes to the call's error list. An absent required
// string (a table name, a column name) answers code 15 with the element's
// name instead of reaching the object as a null pointer.

#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"

class SoapError;
struct qv__Column;
struct qv__ComparePair;
struct qv__GroupLite;
struct qv__PartitionInfo;
struct qv__TableAuxInfo;
struct qv__TableInfo;

// The whole conversion as the create makes it; false at the first failing
// check (the partition name check looks at both sides before it fails).
bool fromSoapComparePair(SoapError& errors, const qv__GroupLite& group, const qv__ComparePair& from, QVComparePair& to);

// Name, datatype and datatype number, then the format part.
bool fromSoapColumn(SoapError& errors, const qv__Column& from, QVColumn& to);
// Format, precision, scale and timezone, only when the format attribute is
// present and not 0.
void fromSoapColumnFormat(const qv__Column& from, QVColumn& to);
// One side's partitions: where clauses when the list has entries, else NonStop
// key ranges. Entries without a name (or a clause) are not stored; the entry
// marked default gives its 1-based position among the stored ones as the
// side's default partition, so that the default stays the partition the client
// marked. Marks the side's partitions as given.
void fromSoapPartitionInfo(const qv__PartitionInfo& from, QVComparePair& to, QVComparePair::side side);
// The schema (104) and catalog (105) attributes of one side's table; the
// later of two entries for one attribute wins.
void fromSoapTableAttributes(const qv__TableInfo& from, QVComparePair& to, QVComparePair::side side);
// One side's NonStop settings; entries marked default are skipped.
void fromSoapEnscribeInfo(const qv__TableAuxInfo& from, QVComparePair::QVEnscribeInfo& to);
// Key pairs from pkey (whatever their mapping method); compared pairs from
// columns (method 1 hash, anything else literal); omitted columns.
bool fromSoapKeyPairs(SoapError& errors, const qv__ComparePair& from, QVComparePair& to);
bool fromSoapColumnPairs(SoapError& errors, const qv__ComparePair& from, QVComparePair& to);
bool fromSoapOmittedColumns(SoapError& errors, const qv__ComparePair& from, QVComparePair& to);

// Each named partition of the list a side would use goes through the name
// check (kind "Partition", at most 256); a side stops at its first bad name,
// both sides are checked. True when both passed.
bool validatePartitionNames(SoapError& errors, const qv__ComparePair& from);
// Code 158 for the first name that repeats within one side's list; the
// source side first, and a duplicate there ends the check.
bool checkDuplicatePartitionNames(SoapError& errors, const qv__ComparePair& from);
// Code 223 for the first asked side whose schema and catalog are both empty.
bool checkTableInfoAttributes(SoapError& errors, const QVComparePair& pair, bool source, bool target);
// Code 225 when the keys are user-defined and there are none.
bool checkKeyColumns(SoapError& errors, const QVComparePair& pair);
