#pragma once
// One table column as the column mapping sees it: the seven column fields,
// whether the mapping has already paired (or reserved) it, and its position
// in the table's column list as the agent reported it. A value: the mapping's
// lists hold copies.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/agent/reply/MetaResultObject.h"
#include "app/korvessa2_0/defs/comparepair/QVColumnImp.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"

class SystemMappingColumn : public QVColumnImp {
public:
    SystemMappingColumn() = default;
    SystemMappingColumn(const SystemMappingColumn& other);
    SystemMappingColumn& operator=(const SystemMappingColumn& other);
    ~SystemMappingColumn() override;

    // The column of a description item at the given position: name, then the
    // elements 3 (datatype), 4 (datatype number), 8 (precision), 9 (scale),
    // 10 (timezone) and 11 (format name); numbers that are not wholly decimal
    // read as -1. A format that the connection maps the datatype to (not 0)
    // replaces the agent's; a null connection maps nothing.
    static SystemMappingColumn fromDescription(const MetaResultObject& item, int position,
                                               const QVConnection* connection);

    const std::string& getName() const { return name_; }
    const std::string& getDatatype() const { return datatype_; }
    int32_t getDatatypeNumber() const { return datatypeNumber_; }
    QVFormat::Format getFormat() const { return format_; }
    void setFormat(QVFormat::Format format) { format_ = format; }
    int32_t getPrecision() const { return precision_; }
    void setPrecision(int32_t precision) { precision_ = precision; }
    int32_t getScale() const { return scale_; }
    void setScale(int32_t scale) { scale_ = scale; }
    const std::string& getTimezone() const { return timezone_; }

    bool isUsed() const { return used_; }
    void setUsed(bool used) { used_ = used; }
    int getPosition() const { return position_; }

private:
    bool used_ = false;
    int position_ = -1;
};
