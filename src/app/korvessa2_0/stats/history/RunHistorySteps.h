#pragma once
// What the run-history records (job, group and compare-pair runs and their
// statistics) share: their status codes, the transaction frame of an entry
// point, the row loop of a load and the rules for names and STATUS.
#include <cstdint>
#include <functional>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "platform/db/RWDBExpr.h"
#include "platform/db/RWDBSelector.h"

namespace RunHistorySteps {

// Status of every entry point: 0 success, 1 repository failure (also a fetch
// that fails, which is never reported as "no row"), 2 a key field is 0 (no
// statement runs), 3 a load matched no row.
enum Status { Success = 0, Failure = 1, MissingKey = 2, NotFound = 3 };

extern const RecordCodes codes;

// Longest name, in bytes of its UTF-8 text, that a run row's name column
// holds; a longer one is NULL there and kept whole as a run-details item.
const size_t kNameBytes = 256;

// The entry point's frame: Failure when the connection is not valid, else the
// steps in a DBTransaction (joining one open on the connection) that is
// committed on Success and NotFound and rolled back otherwise.
int inTransaction(DBConnection& connection, const std::function<int()>& steps);

// Reads every row of the select, each handed to onRow (the last row wins):
// Failure when a fetch fails, NotFound without a row, else Success.
int readRows(DBConnection& connection, const RWDBSelector& select,
             const std::function<void(const DBSelectorReader&)>& onRow);

// True when the name needs its run-details item.
bool isLongName(const std::string& name);
// The name column's value: the name when it has 1 to kNameBytes bytes, else NULL.
RWDBExpr shortNameOrNull(const std::string& name);

// STATUS: "C " cancelled, "F " otherwise; read back trimmed.
const char* statusText(bool cancelled);
bool isCancelledStatus(const RWDBValue& trimmed);

} // namespace RunHistorySteps
