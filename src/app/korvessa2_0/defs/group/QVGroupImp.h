#pragma once
// Body of a QVGroup: its fields.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVGroupImp : public RWBodyBase {
public:
  // The two connections are new ones on the same repository connection.
  explicit QVGroupImp(const DBConnection& connection);
  // A default repository connection and default connections.
  QVGroupImp();
  ~QVGroupImp() override;

  int32_t getStatus() const { return status_; }
  void setCreateDate(const RWDateTime& date) { createDate_ = date; }
  void setModifyDate(const RWDateTime& date) { modifyDate_ = date; }

private:
  friend class QVGroup;

  DBConnection connection_;
  std::string name_;
  std::string description_;
  int32_t id_ = 0;
  uint32_t modifyDateHash_ = 0;
  int32_t status_ = 0;
  // Set by a load: whether it read the compare pairs too.
  bool detailsLoaded_ = false;
  int32_t numComparePairs_ = 0;
  QVConnection srcConnection_;
  QVConnection targConnection_;
  QVGroup::ComparePairs comparePairs_;
  RWDateTime createDate_;
  RWDateTime modifyDate_;
};
