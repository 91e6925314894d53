#pragma once
// A compare pair: which source table is compared with which target table and
// how: the key, hash and literal column pairs, the omitted columns, each
// side's partitions and NonStop (Enscribe) file settings, the pair's profile,
// copies of its group's data, and what a delta run starts from.
// Copies share one body, so a change through one copy is seen through all.
// No operation locks: a compare pair is used by one thread at a time.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/comparepair/QVColumnPairs.h"
#include "app/korvessa2_0/defs/comparepair/QVColumns.h"
#include "app/korvessa2_0/defs/comparepair/QVEnscribePartition.h"
#include "app/korvessa2_0/defs/comparepair/QVWhereClause.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/stats/history/QVComparePairDeltas.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class QVComparePairImp;
class QVConnection;
class QVGroup;

class QVComparePair : public RWHandleBase {
public:
    // The sides; the repository writes them as "S " and "T ".
    enum side { source = 0, target = 1 };

    // Bits of the load's flags: which parts a load reads besides the main row.
    // The same values as the service's CPGetFlags.
    enum GetFlags : int32_t {
        GetFlagLite = 1,
        GetFlagPkeyInfo = 2,
        GetFlagColsInfo = 4,
        GetFlagSystemUserOmitted = 8,
        GetFlagSrcAuxInfo = 16,
        GetFlagTargAuxInfo = 32,
        GetFlagSrcPartition = 64,
        GetFlagTargPartition = 128,
        GetFlagFull = 2147483647
    };

    // The NonStop settings of one side; attribute n has the service id 1100 + n.
    enum QVEnscribeInfoAttribute {
        NoEnscribeInfoAttribute = 0,
        EnscribeInfoAltKey = 1,
        EnscribeInfoDictionary = 2,
        EnscribeInfoRecord = 3,
        EnscribeInfoExpandDDLRedefs = 4,
        EnscribeInfoExpandDDLResolveDupAppend = 5,
        EnscribeInfoExpandDDLResolveDupPrepend = 6,
        EnscribeInfoExpandDDLExpandGroupArrays = 7,
        EnscribeInfoExpandDDLFixLongNames = 8,
        EnscribeInfoExpandDDLMaxColNameLen = 9,
        EnscribeInfoExpandDDLSeparator = 10,
        EnscribeInfoExpandDDLZeroFill = 11,
        LastEnscribeInfoAttribute = EnscribeInfoExpandDDLZeroFill
    };

    // One side's NonStop settings, every value held as text (the numeric ones
    // as decimal text); a setting absent from the map is not set. Inserting a
    // setting that is present keeps its text: to replace it, find it and assign
    // through the iterator.
    class QVEnscribeInfo {
    public:
        using Map = std::map<QVEnscribeInfoAttribute, std::string>;

        QVEnscribeInfo() = default;
        QVEnscribeInfo(const QVEnscribeInfo&) = default;
        QVEnscribeInfo& operator=(const QVEnscribeInfo&) = default;
        virtual ~QVEnscribeInfo();

        size_t size() const { return settings_.size(); }
        Map::iterator begin() { return settings_.begin(); }
        Map::iterator end() { return settings_.end(); }
        Map::const_iterator begin() const { return settings_.begin(); }
        Map::const_iterator end() const { return settings_.end(); }
        Map::iterator find(QVEnscribeInfoAttribute attribute) { return settings_.find(attribute); }
        Map::const_iterator find(QVEnscribeInfoAttribute attribute) const { return settings_.find(attribute); }
        std::pair<Map::iterator, bool> insert(QVEnscribeInfoAttribute attribute, std::string value)
        {
            return settings_.emplace(attribute, std::move(value));
        }

    private:
        Map settings_;
    };

    // A new pair whose repository operations use a copy of the connection.
    explicit QVComparePair(const DBConnection& connection);
    // A new pair on a repository connection that is not valid.
    QVComparePair();
    QVComparePair(const QVComparePair& other);
    QVComparePair& operator=(const QVComparePair& other);
    ~QVComparePair() override;

    // Service id 1101..1111 to attribute 1..11 and back; anything else 0.
    static QVEnscribeInfoAttribute toEnscribeInfoAttribute(int32_t wireId);
    static int32_t fromEnscribeInfoAttribute(int attribute);
    // Every NonStop setting is stored as text: true for any value.
    static bool isStringEnscribeInfoAttribute(int attribute);

    std::string getName() const;
    void setName(std::string name);
    int32_t getId() const;
    void setId(int32_t id);
    std::string getGroupName() const;
    void setGroupName(std::string name);
    int32_t getGroupId() const;
    void setGroupId(int32_t id);
    std::string getSrcConnectionName() const;
    void setSrcConnectionName(std::string name);
    void setSrcConnectionId(int32_t id);
    std::string getTargConnectionName() const;
    void setTargConnectionName(std::string name);
    void setTargConnectionId(int32_t id);
    std::string getGroupDescription() const;
    void setGroupDescription(std::string description);
    int32_t getGroupNumComparePairs() const;
    void setGroupNumComparePairs(int32_t count);

    std::string getSrcTableName() const;
    void setSrcTableName(std::string name);
    std::string getTargTableName() const;
    void setTargTableName(std::string name);
    std::string getSrcSchemaName() const;
    void setSrcSchemaName(std::string name);
    std::string getTargSchemaName() const;
    void setTargSchemaName(std::string name);
    std::string getSrcCatalogName() const;
    void setSrcCatalogName(std::string name);
    std::string getTargCatalogName() const;
    void setTargCatalogName(std::string name);
    // The side's table as agent requests name it: "schema.table" without a
    // catalog; with a catalog (a NonStop side keeps its full name in the table
    // name) the table name alone.
    std::string getSrcQualifiedTableName() const;
    std::string getTargQualifiedTableName() const;

    bool isPkeySystemMapped() const;
    void setPkeySystemMapped(bool systemMapped);
    std::string getSrcPkeyName() const;
    void setSrcPkeyName(std::string name);
    std::string getTargPkeyName() const;
    void setTargPkeyName(std::string name);
    bool isColsSystemMapped() const;
    void setColsSystemMapped(bool systemMapped);
    bool isEnabled() const;
    void setEnabled(bool enabled);

    QVProfile& getProfile();
    const QVProfile& getProfile() const;
    // The pair's profile becomes another handle on the given profile's body.
    void setProfile(QVProfile profile);

    int32_t getStatus() const;
    // Keeps the low two bits (0..3) and stamps the validation date.
    void setStatus(int32_t status);

    std::vector<QVWhereClause>& getSrcWhereClauses();
    const std::vector<QVWhereClause>& getSrcWhereClauses() const;
    std::vector<QVWhereClause>& getTargWhereClauses();
    const std::vector<QVWhereClause>& getTargWhereClauses() const;
    std::vector<QVEnscribePartition>& getSrcEnscribePartitions();
    const std::vector<QVEnscribePartition>& getSrcEnscribePartitions() const;
    std::vector<QVEnscribePartition>& getTargEnscribePartitions();
    const std::vector<QVEnscribePartition>& getTargEnscribePartitions() const;
    // Whether the side has stored partition rows; set by loads.
    bool hasSrcPartitions() const;
    void setHasSrcPartitions(bool has);
    bool hasTargPartitions() const;
    void setHasTargPartitions(bool has);
    int32_t getSrcPartitionId() const;
    void setSrcPartitionId(int32_t id);
    int32_t getTargPartitionId() const;
    void setTargPartitionId(int32_t id);

    QVColumnPairs& getKeyColumnPairs();
    const QVColumnPairs& getKeyColumnPairs() const;
    QVColumnPairs& getHashColumnPairs();
    const QVColumnPairs& getHashColumnPairs() const;
    QVColumnPairs& getLiteralColumnPairs();
    const QVColumnPairs& getLiteralColumnPairs() const;
    QVColumns& getOmittedColumns();
    const QVColumns& getOmittedColumns() const;

    QVEnscribeInfo& getSrcEnscribeInfo();
    const QVEnscribeInfo& getSrcEnscribeInfo() const;
    QVEnscribeInfo& getTargEnscribeInfo();
    const QVEnscribeInfo& getTargEnscribeInfo() const;
    // Whether the side has stored NonStop settings; set by loads.
    bool hasSrcEnscribeInfo() const;
    void setHasSrcEnscribeInfo(bool has);
    bool hasTargEnscribeInfo() const;
    void setHasTargEnscribeInfo(bool has);

    // Change token: the hash of MODIFY_DATE as the last load read it.
    uint32_t getModifyDateHash() const;
    void setModifyDateHash(uint32_t hash);
    RWDateTime getCreateDate() const;
    void setCreateDate(const RWDateTime& date);
    RWDateTime getModifyDate() const;
    void setModifyDate(const RWDateTime& date);
    RWDateTime getValidationDate() const;
    void setValidationDate(const RWDateTime& date);

    // Which parts an update rewrites; set from the update request, never
    // cleared.
    void setSrcEnscribeInfoChanged(bool changed);
    void setTargEnscribeInfoChanged(bool changed);
    void setSrcPartitionsChanged(bool changed);
    void setTargPartitionsChanged(bool changed);
    void setKeyColumnsChanged(bool changed);
    void setColumnsChanged(bool changed);
    void setOmittedColumnsChanged(bool changed);

    bool getDeltaProcessingEnabled() const;
    void setDeltaProcessingEnabled(bool enabled);
    // The earlier run a delta comparison starts from (0 for none), its start
    // time (null for none) and its partition records; set while a run is
    // prepared, never stored with the pair.
    int32_t getDeltaRunId() const;
    void setDeltaRunId(int32_t runId);
    RWDateTime getDeltaStartTime() const;
    void setDeltaStartTime(const RWDateTime& time);
    std::vector<QVComparePairDeltas>& getDeltaPartitions();
    const std::vector<QVComparePairDeltas>& getDeltaPartitions() const;
    // Why the base run cannot let rows stay out ("found 22 out-of-sync
    // rows"), empty when it can: only a base that was in sync may, so with
    // any other both sides are read whole.
    std::string getDeltaBaseProblem() const;
    void setDeltaBaseProblem(std::string problem);

    // Moves the pair and its profile to another repository connection.
    void setDBConnection(const DBConnection& connection);

    // Repository operations, each one transaction on the pair's repository
    // connection (joining one already open on it); they answer
    // QVComparePairImp::Status codes: create 0, 1, 5, 6, 7, 8, 9; load 0, 4, 5,
    // 7, 8, 9 (flags: GetFlags bits; with a group, its fields are copied and
    // the group row, main row, profile and table names are not read); update
    // 0, 1, 2, 4, 5, 6, 7, 8; remove 0, 4, 5, 7, 8.
    int create();
    int load(int32_t flags, const QVGroup* group = nullptr);
    int update();
    int remove();

    // Appends every compare pair of the loaded group, in ascending id order, in
    // light form: main row, table names, the group's fields, the side markers
    // and the profile (loaded with details once per profile id and shared by
    // the pairs that name it); no columns, formats, partitions or settings.
    // Runs in the caller's transaction on the group's repository connection.
    // 0, 4 (the group has no pair), 8 (a read failed), 9 (a profile load failed).
    static int loadGroupPairs(const QVGroup& group, std::vector<QVComparePair>& pairs);

    // --- format fixing
    // Gives every key, hash and literal column pair without a client-chosen
    // format a comparison format both sides can deliver, from the connections'
    // type mappings and their managers' datatype catalogues
    // (ConnectionDatatypesSource; fetch: fill an empty catalogue from an agent
    // first). Changes the columns in place, stores nothing. Every pair is
    // tried; each that cannot be fixed is logged and left unchanged, and the
    // answer is then false.
    bool fixFormats(const QVConnection& source, const QVConnection& target, bool fetch);

private:
    friend class QVComparePairImp;
    QVComparePairImp& imp() const;
};
