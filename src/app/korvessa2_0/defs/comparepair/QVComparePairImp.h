#pragma once
// Body of a QVComparePair: its fields, the flags its repository update reads,
// and the flag and side texts its loads and rewrites compare stored columns
// with.
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVComparePairImp : public RWBodyBase {
public:
  // The flag and side values of the compare-pair tables, blanks removed; a
  // stored value is compared with them after trailing blanks are trimmed.
  enum FlagText {
    ColumnsKeyYes, ColumnsKeyNo, ColumnsHashYes, ColumnsHashNo,
    ColumnsLiteralYes, ColumnsLiteralNo, ColumnsOmitYes, ColumnsOmitNo,
    FormatsKeyYes, FormatsKeyNo, FormatsHashYes, FormatsHashNo,
    FormatsLiteralYes, FormatsLiteralNo, FormatsSource, FormatsTarget,
    EnscribeInfoSource, EnscribeInfoTarget, PartitionInfoSource, PartitionInfoTarget,
    FlagTextCount
  };
  static const std::string& flagText(FlagText which);

  // The pair's profile is a new one on the same repository connection.
  explicit QVComparePairImp(const DBConnection& connection);
  // A default repository connection and a default profile.
  QVComparePairImp();
  ~QVComparePairImp() override;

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
};
