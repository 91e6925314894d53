#pragma once
// Checks whether a compare pair is still runnable against its two tables as
// the agents describe them now: every defined column exists on its side with
// the defined datatype and a format the side can deliver it in, source and
// target columns agree in format, precision and scale, and the key columns
// fit the unique index the pair names (in number, membership and, for an
// index with a fixed order, order).
//
// The outcome is a result code (0 valid) with the findings of the failure
// found last, and a status on every defined column (ValidationColumn). The
// checks run in a fixed order and the first failing group ends them; within
// a group every column is visited, so every failing column carries its
// status while the result describes the last one.
//
// One use per object, on the calling thread; the agents (started and logged
// on) and the compare pair belong to the caller, and the compare pair is
// never changed. validate never fetches a datatype catalogue: it reads the
// ones the agents have cached.
//
//   Validation validation(&srcAgent, &targAgent, pair);
//   if (validation.validate(nullptr, nullptr) != 0)
//     report(validation.findings());
#include <map>
#include <string>
#include <vector>

#include "app/korvessa2_0/agent/reply/MetaTableDescription.h"
#include "app/korvessa2_0/compare/mapping/ValidationColumn.h"
#include "app/korvessa2_0/compare/mapping/ValidationFinding.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/format/QVConnectionDatatypes.h"

class RHSAgent;

class Validation {
public:
    using Columns = std::vector<ValidationColumn>;

    // The compare pair is kept as a handle on the caller's body.
    Validation(RHSAgent* srcAgent, RHSAgent* targAgent, const QVComparePair& comparePair);
    virtual ~Validation();

    // The result code, also kept: 0 valid; 1 or 2 the source's or the
    // target's description could not be fetched; 8 or 9 that table does not
    // exist (the agent's code 102); 3 to 47 a failed check. A null description
    // is fetched from its side's agent. Call once.
    int validate(const MetaTableDescription* srcDescription, const MetaTableDescription* targDescription);
    // validate's checks once both descriptions and catalogues are at hand.
    int validateWith(const MetaTableDescription& srcDescription, const MetaTableDescription& targDescription,
                     const QVConnectionDatatypes& srcDatatypes, const QVConnectionDatatypes& targDatatypes);
    int getResult() const { return result; }

    // The defined columns with their statuses: the hash then the compare
    // columns, and the key columns, of each side.
    Columns& getSrcColumns() { return srcColumns; }
    Columns& getTargColumns() { return targColumns; }
    Columns& getSrcKeyColumns() { return srcKeyColumns; }
    Columns& getTargKeyColumns() { return targKeyColumns; }

    // The findings of the result, none for 0. For 1 and 2: the failed
    // agent's error and message, then its remote code and text when the error
    // is a remote one (as the agent had them when its description failed to
    // come).
    ValidationFindings findings() const;

protected:
    using RemoteMap = std::map<std::string, ValidationColumn>;

    // What one side's checks read: its table columns by exact name, its
    // unique indexes and its datatype catalogue.
    struct Remote {
        RemoteMap columns;
        std::vector<MetaResultObject> indices;
        QVConnectionDatatypes datatypes;
    };

    // The values a side's message needs.
    struct Details {
        std::string indexName;
        int keyCount = 0;
        int indexColumnCount = 0;
        std::string tableName;
        std::string columnName;
        std::string definedType;
        std::string remoteType;
        std::string formatName;
        std::string remoteFormatName;
        int precision = -1;
        int remotePrecision = -1;
        int scale = -1;
        int remoteScale = -1;
    };

    Details& details(int side) { return side == 0 ? src : targ; }
    Columns& keyColumns(int side) { return side == 0 ? srcKeyColumns : targKeyColumns; }
    void fillRemote(const MetaTableDescription& description, const QVConnectionDatatypes& datatypes,
                    Remote& remote) const;
    void fillMissingFormats(Columns& srcList, Columns& targList, const Remote& srcRemote, const Remote& targRemote);

    int checkColumn(ValidationColumn& defined, const ValidationColumn& remote, const QVConnectionDatatypes& datatypes,
                    int side, bool isKey);
    int checkColumns(const Remote& remote, Columns& columns, int side);
    int checkPairs(Columns& srcList, Columns& targList, bool isKey);
    int checkPair(ValidationColumn& a, ValidationColumn& b, bool isKey);
    int checkIndex(const Remote& remote, int side);
    int checkKeyIndex(const std::vector<std::string>& indexColumns, const Remote& remote, int side, bool ordered);
    int checkKeyColumnsByName(const Remote& remote, int side);
    // Asks the side's agent for its table description; false with the error
    // fields set when none came.
    bool fetchDescription(int side, MetaTableDescription& description);

    Columns srcColumns;
    Columns targColumns;
    Columns srcKeyColumns;
    Columns targKeyColumns;
    RHSAgent* srcAgent;
    RHSAgent* targAgent;
    QVComparePair comparePair;
    int errorSide = 0;
    std::string errorMessage;
    int errorCode = 0;
    // The failed agent's remote code and text, kept with its error.
    int errorRemoteCode = 0;
    std::string errorRemoteMessage;
    int result = 0;
    Details src;
    Details targ;
    bool datatypeNamesOnly = false;
};
