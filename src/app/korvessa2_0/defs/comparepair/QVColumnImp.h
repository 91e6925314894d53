#pragma once
// Body of a QVColumn. The comparison engine's column classes derive from it
// and add their own fields behind these seven.
#include <cstdint>
#include <string>
#include <utility>

#include "app/korvessa2_0/defs/comparepair/QVColumn.h"
#include "app/korvessa2_0/defs/format/DatatypeNumber.h"
#include "app/korvessa2_0/defs/format/QVFormat.h"
#include "platform/kit/RWBodyBase.h"

class QVColumnImp : public RWBodyBase {
public:
    QVColumnImp() = default;
    explicit QVColumnImp(std::string name) : name_(std::move(name)) { }
    // A new, independent body with the seven fields of the given column.
    explicit QVColumnImp(const QVColumn& column);
    ~QVColumnImp() override;

protected:
    friend class QVColumn;

    std::string name_;
    std::string datatype_;
    int32_t datatypeNumber_ = kUnknownDatatypeNumber;
    QVFormat::Format format_ = QVFormat::None;
    int32_t precision_ = -1;
    int32_t scale_ = -1;
    std::string timezone_;
};
