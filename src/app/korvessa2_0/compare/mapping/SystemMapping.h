#pragma once
// Pairs the columns of a compare pair's source and target tables by name,
// and its key columns by a pair of matching unique indexes, from the tables'
// descriptions as the agents report them and the agent managers' datatype
// catalogues. The compare pair's flags say which of the two it does.
//
// One use per object, on the calling thread; the agents (started and logged
// on), the connections and the compare pair belong to the caller and outlive
// the object. build never fetches a datatype catalogue: it reads the ones the
// agents have cached.
//
//   SystemMapping mapping(&srcAgent, &targAgent, srcConnection, targConnection, pair);
//   if (mapping.build(nullptr, nullptr) != 0)
//     report(mapping.getErrorSide(), mapping.getErrorCode(), mapping.getErrorMessage());
//   else
//     mapping.applyTo(workingPair);
//
// build reports only a failed description fetch; everything else is in the
// lists: a column without a usable partner is omitted, a table pair without
// matching unique indexes has no key pairs.
#include <string>
#include <utility>
#include <vector>

#include "app/korvessa2_0/agent/reply/MetaTableDescription.h"
#include "app/korvessa2_0/compare/mapping/RemoteColumnMap.h"
#include "app/korvessa2_0/compare/mapping/SystemMappingColumn.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/format/QVConnectionDatatypes.h"

class RHSAgent;

class SystemMapping {
public:
    using ColumnPair = std::pair<SystemMappingColumn, SystemMappingColumn>;
    using ColumnPairs = std::vector<ColumnPair>;
    using Columns = std::vector<SystemMappingColumn>;

    // The compare pair and the connections are kept as handles on the
    // caller's bodies.
    SystemMapping(RHSAgent* srcAgent, RHSAgent* targAgent, const QVConnection& srcConnection,
                  const QVConnection& targConnection, const QVComparePair& comparePair);
    virtual ~SystemMapping();

    // 0 done; 1 when a null description had to be fetched and that side's
    // agent could not give it (the source is asked first, the target only
    // after the source succeeded). Appends to the lists; call once.
    int build(const MetaTableDescription* srcDescription, const MetaTableDescription* targDescription);
    // build's work once both descriptions and catalogues are at hand: always 0.
    int buildWith(const MetaTableDescription& srcDescription, const MetaTableDescription& targDescription,
                  const QVConnectionDatatypes& srcDatatypes, const QVConnectionDatatypes& targDatatypes);
    // Writes the result into the compare pair: the compared columns become its
    // hash column pairs when the columns are system-mapped, the key pairs and
    // index names its keys when the keys are. Always true.
    bool applyTo(QVComparePair& comparePair);

    ColumnPairs& getColumnPairs() { return columnPairs; }
    ColumnPairs& getKeyPairs() { return keyPairs; }
    Columns& getSrcOmitted() { return srcOmitted; }
    Columns& getTargOmitted() { return targOmitted; }
    std::string getSrcPkeyName() const { return srcPkeyName; }
    std::string getTargPkeyName() const { return targPkeyName; }
    int getErrorSide() const { return errorSide; }
    int getErrorCode() const { return errorCode; }
    std::string getErrorMessage() const { return errorMessage; }

    // The name a target column must have to pair with the source column of
    // that name: '-' and '_' translated when exactly one side is an Enscribe
    // file, the name unchanged otherwise.
    std::string targetName(const std::string& srcName) const;

    // The column a source and a target column are compared as: the source
    // column with the format both share, or the one its catalogue's conversion
    // gives for a system-mapped partner (the key format for a key), else
    // format 0; precision and scale fitted to both where the format has them.
    static SystemMappingColumn mapColumn(bool isKey, const QVConnectionDatatypes& srcDatatypes,
                                         const SystemMappingColumn& src, const QVConnectionDatatypes& targDatatypes,
                                         const SystemMappingColumn& targ);

protected:
    // One unique index ready for matching: its name, whether its columns have
    // a fixed order, and its column names in index order.
    struct PreparedIndex {
        std::string name;
        bool ordered = true;
        std::vector<std::string> columns;
    };
    using NamePairs = std::vector<std::pair<std::string, std::string>>;

    // The side's unique indexes in the order they are tried, restricted to the
    // alternate key a NonStop side names.
    std::vector<PreparedIndex> prepareIndexes(int side, const std::vector<MetaResultObject>& indices) const;
    // Whether the two indexes pair column by column; the matched names go to
    // pairs (cleared on failure).
    bool matchIndexes(const PreparedIndex& src, const PreparedIndex& targ, RemoteColumnMap& srcMap,
                      RemoteColumnMap& targMap, const QVConnectionDatatypes& srcDatatypes,
                      const QVConnectionDatatypes& targDatatypes, NamePairs& pairs) const;
    void mapKeys(const MetaTableDescription& srcDescription, const MetaTableDescription& targDescription,
                 RemoteColumnMap& srcMap, RemoteColumnMap& targMap, const QVConnectionDatatypes& srcDatatypes,
                 const QVConnectionDatatypes& targDatatypes);
    void reserveUserKeys(RemoteColumnMap& srcMap, RemoteColumnMap& targMap);
    void mapColumns(RemoteColumnMap& srcMap, RemoteColumnMap& targMap, const QVConnectionDatatypes& srcDatatypes,
                    const QVConnectionDatatypes& targDatatypes);
    // Asks the side's agent for its table description; false with the error
    // fields set when none came.
    bool fetchDescription(int side, MetaTableDescription& description);

    ColumnPairs columnPairs;
    Columns srcOmitted;
    Columns targOmitted;
    ColumnPairs keyPairs;
    std::string srcPkeyName;
    std::string targPkeyName;
    RHSAgent* srcAgent;
    RHSAgent* targAgent;
    QVComparePair comparePair;
    int errorSide = 0;
    std::string errorMessage;
    int errorCode = 0;
    QVConnection srcConnection;
    QVConnection targConnection;
    bool datatypeNamesOnly = false;
};
