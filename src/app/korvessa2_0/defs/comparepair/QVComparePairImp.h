#pragma once
// Body of a QVComparePair: its fields, the flags its repository update reads,
// the flag and side texts its loads and rewrites compare stored columns with,
// and its repository operations (create, load, update, remove), each a fixed
// sequence of steps in one transaction on the body's repository connection
// (joining one already open on it). The steps live in ComparePairCreate.cpp,
// ComparePairLoad.cpp and ComparePairUpdate.cpp; the tables they use are
// described in ComparePairTables.h.
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/format/QVConnectionDatatypes.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "platform/db/RWDBSelector.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVConnection;
class QVGroup;

class QVComparePairImp : public RWBodyBase {
public:
    // The flag and side values of the compare-pair tables, blanks removed; a
    // stored value is compared with them after trailing blanks are trimmed.
    enum FlagText {
        ColumnsKeyYes,
        ColumnsKeyNo,
        ColumnsHashYes,
        ColumnsHashNo,
        ColumnsLiteralYes,
        ColumnsLiteralNo,
        ColumnsOmitYes,
        ColumnsOmitNo,
        FormatsKeyYes,
        FormatsKeyNo,
        FormatsHashYes,
        FormatsHashNo,
        FormatsLiteralYes,
        FormatsLiteralNo,
        FormatsSource,
        FormatsTarget,
        EnscribeInfoSource,
        EnscribeInfoTarget,
        PartitionInfoSource,
        PartitionInfoTarget,
        FlagTextCount
    };
    static const std::string& flagText(FlagText which);

    // Status codes of the compare pair's repository operations.
    enum Status {
        Success = 0,
        NameExists = 1,
        Changed = 2,
        NotFound = 4,
        NoGroup = 5, // also: a connection of the group is missing
        NoProfile = 6,
        BadArgument = 7,
        RepositoryFailure = 8,
        NoKeyRow = 9,
        ProfileLoadFailed = 9
    };
    // Compare pairs have no "still referenced" and no "more than one row"
    // status: a lookup takes the last row it read (moreThanOne is success).
    static const RecordCodes codes;

    // The pair's profile is a new one on the same repository connection.
    explicit QVComparePairImp(const DBConnection& connection);
    // A default repository connection and a default profile.
    QVComparePairImp();
    ~QVComparePairImp() override;

    // Create: needs the group name and both table names, and an object that
    // was never stored (id and change token 0); an empty name becomes
    // "source=target". Leaves the new id, the group id and the profile id in
    // the object. Statuses 0, 1, 5, 6, 7, 8, 9.
    int create();
    // Load of the pair with id in the group named groupName. Without a group it
    // reads the group row, the main row, the profile and the table names; with
    // one it copies the group's fields instead. Then the parts the get flags
    // (QVComparePair::GetFlags) ask for; the four "has" flags are always set.
    // Lists are appended to. Statuses 0, 4 (committed), 5, 7, 8, 9.
    int load(int32_t flags, const QVGroup* group);
    // Update of a loaded pair: rewrites the main row and the table names, and
    // the parts whose change flags are set. Statuses 0, 1, 2, 4, 5, 6, 7, 8.
    int update();
    // Remove of the pair with id in the group named groupName. Statuses 0, 4,
    // 5, 7, 8.
    int remove();

    // --- format fixing (QVComparePair::fixFormats)
    // The connection's type mapping of the column's datatype, else the
    // catalogue's default format of it, else 0.
    static QVFormat::Format resolveColumnFormat(const QVConnection& connection, const QVConnectionDatatypes& catalogue,
                                                const QVColumn& column);
    // Sets the common format of the two columns; false, both unchanged, when
    // none can be found. Formats both set are kept as they are.
    static bool fixColumnPair(const QVConnection& srcConnection, const QVConnection& targConnection,
                              const QVConnectionDatatypes& srcCatalogue, const QVConnectionDatatypes& targCatalogue,
                              QVColumn& src, QVColumn& targ, bool isKey);

    // The selection of every main row column (flags trimmed) and the four
    // table names, COMPARE_PAIRS joined with TABLE_INFO; `pairs` is the
    // COMPARE_PAIRS table object the caller adds its conditions on.
    static RWDBSelector comparePairSelector(const DBConnection& connection, const RWDBTable& pairs);
    // Sets the side's hasSrc/TargEnscribeInfo (respectively hasSrc/TargPartitions)
    // of every pair of the vector that has rows of that side in the group. The
    // pairs must be in ascending id order; rows of pairs the vector lacks are
    // passed over. 0, or 8 when the read fails.
    static int markPairsWithEnscribeInfo(DBConnection& connection, QVComparePair::side side, uint32_t groupId,
                                         std::vector<QVComparePair>& pairs);
    static int markPairsWithPartitions(DBConnection& connection, QVComparePair::side side, uint32_t groupId,
                                       std::vector<QVComparePair>& pairs);
    // QVComparePair::loadGroupPairs.
    static int loadGroupPairs(const QVGroup& group, std::vector<QVComparePair>& pairs);

    int32_t getSrcConnectionId() const { return srcConnectionId_; }
    int32_t getTargConnectionId() const { return targConnectionId_; }
    bool isSrcEnscribeInfoChanged() const { return srcEnscribeInfoChanged_; }
    bool isTargEnscribeInfoChanged() const { return targEnscribeInfoChanged_; }
    bool isSrcPartitionsChanged() const { return srcPartitionsChanged_; }
    bool isTargPartitionsChanged() const { return targPartitionsChanged_; }
    bool isKeyColumnsChanged() const { return keyColumnsChanged_; }
    bool isColumnsChanged() const { return columnsChanged_; }
    bool isOmittedColumnsChanged() const { return omittedColumnsChanged_; }

private:
    friend class QVComparePair;

    // Every text fits its repository column (the default name included).
    bool textsFit() const;
    // The pair's rows in a table: GROUP_ID and COMPARE_PAIR_ID are the pair's.
    RWDBCriterion ownRows(const RWDBTable& table) const;

    // create
    int lookupGroup();
    int lookupProfile();
    int checkName();
    int newId();
    int adjustGroupCount(int32_t change);
    int insertRow();
    int insertTableInfo();
    int insertColumnPairs();
    int insertPartitions(QVComparePair::side side);
    int insertEnscribeInfo(QVComparePair::side side);
    int insertFormats();

    // load
    int loadGroupRow();
    int loadConnectionName(QVComparePair::side side);
    int loadRow();
    // Sets the fields the main-row selection (comparePairSelector) reads.
    void readRow(const DBSelectorReader& row);
    int loadTableInfo();
    int loadColumnPairs(int32_t flags);
    int loadFormats(int32_t flags);
    int loadEnscribeInfo(QVComparePair::side side, bool inFull);
    int loadPartitions(QVComparePair::side side, bool inFull);
    void copyGroup(const QVGroup& group);

    // update and remove
    int checkRename();
    int checkModifyDate();
    int updateRow();
    int updateTableInfo();
    int rewriteColumnPairs();
    int rewriteFormats();
    int rewritePartitions(QVComparePair::side side);
    int rewriteEnscribeInfo(QVComparePair::side side);
    int checkExists();
    int deleteColumnPairs();
    int deleteTableInfo();
    int deletePartitions();
    int deleteEnscribeInfo();
    int deleteFormats();
    int deleteRow();
    int deleteOwnRows(const char* table);

    // Shared writers: the COMPARE_COLUMNS rows of the chosen lists (storing
    // each pair's position as its column id), the FORMATS rows of the three
    // pair lists, one side's PARTITION_INFO rows numbered from firstId, and one
    // side's ENSCRIBE_INFO rows. Each stops at the first failed insert with 8.
    int writeColumnRows(bool keys, bool hashAndLiteral, bool omitted);
    int writeFormatRows();
    int writePartitionRows(QVComparePair::side side, int32_t firstId);
    int writeEnscribeInfoRows(QVComparePair::side side);

    DBConnection connection_;
    std::string name_;
    int32_t id_ = 0;
    std::string groupName_;
    int32_t groupId_ = 0;
    std::string srcConnectionName_;
    int32_t srcConnectionId_ = 0;
    std::string targConnectionName_;
    int32_t targConnectionId_ = 0;
    std::string groupDescription_;
    int32_t groupNumComparePairs_ = 0;
    std::string srcTableName_;
    std::string targTableName_;
    std::string srcSchemaName_;
    std::string targSchemaName_;
    std::string srcCatalogName_;
    std::string targCatalogName_;
    bool pkeySystemMapped_ = false;
    std::string srcPkeyName_;
    std::string targPkeyName_;
    bool colsSystemMapped_ = false;
    bool enabled_ = false;
    QVProfile profile_;
    int32_t status_ = 0;
    std::vector<QVWhereClause> srcWhereClauses_;
    std::vector<QVEnscribePartition> srcEnscribePartitions_;
    bool hasSrcPartitions_ = false;
    int32_t srcPartitionId_ = 0;
    std::vector<QVWhereClause> targWhereClauses_;
    std::vector<QVEnscribePartition> targEnscribePartitions_;
    bool hasTargPartitions_ = false;
    int32_t targPartitionId_ = 0;
    QVColumnPairs keyColumnPairs_;
    QVColumnPairs hashColumnPairs_;
    QVColumnPairs literalColumnPairs_;
    QVColumns omittedColumns_;
    QVComparePair::QVEnscribeInfo srcEnscribeInfo_;
    bool hasSrcEnscribeInfo_ = false;
    QVComparePair::QVEnscribeInfo targEnscribeInfo_;
    bool hasTargEnscribeInfo_ = false;
    uint32_t modifyDateHash_ = 0;
    RWDateTime createDate_;
    RWDateTime modifyDate_;
    RWDateTime validationDate_;
    bool srcEnscribeInfoChanged_ = false;
    bool targEnscribeInfoChanged_ = false;
    bool srcPartitionsChanged_ = false;
    bool targPartitionsChanged_ = false;
    bool keyColumnsChanged_ = false;
    bool columnsChanged_ = false;
    bool omittedColumnsChanged_ = false;
    int32_t deltaRunId_ = 0;
    RWDateTime deltaStartTime_;
    bool deltaProcessingEnabled_ = false;
    std::vector<QVComparePairDeltas> deltaPartitions_;
    std::string deltaBaseProblem_;
};
