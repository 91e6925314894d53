#pragma once
// Body of a QVConnection: its fields.
#include <cstdint>
#include <map>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/format/QVFormat.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVConnectionImp : public RWBodyBase {
public:
  using DatatypeFormats = std::map<std::string, QVFormat>;

  QVConnectionImp();
  explicit QVConnectionImp(const DBConnection& connection);
  ~QVConnectionImp() override;

private:
  friend class QVConnection;

  DBConnection connection_;
  std::string name_;
  std::string mgrName_;
  int32_t port_ = 0;
  std::string type_;
  std::string description_;
  int32_t id_ = 0;
  uint32_t modifyDateHash_ = 0;
  // Set by a load with details: the attributes and mappings were read.
  bool detailsLoaded_ = false;
  QVConnection::Attributes attributes_;
  RWDateTime createDate_;
  RWDateTime modifyDate_;
  DatatypeFormats datatypeFormats_;
};
