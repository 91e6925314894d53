#pragma once
// Body of a QVRunKey: its connection and the last run id read.
#include <cstdint>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "platform/kit/RWBodyBase.h"

class QVRunKeyImp : public RWBodyBase {
public:
    explicit QVRunKeyImp(const DBConnection& connection) : connection_(connection) { }
    ~QVRunKeyImp() override;

    int next();

    DBConnection connection_;
    int32_t runId_ = 0;
};
