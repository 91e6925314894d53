/*
 * Holds the state that every copy of one QVFormat shares; only QVFormat, as a friend, reaches the
 * fields. The three flags come from the constructor, and the remaining fields start at their
 * member defaults.
 */
#pragma once
// Body of a QVFormat: the format and what applies to it.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/defs/format/QVFormat.h"
#include "platform/kit/RWBodyBase.h"

class QVFormatImp : public RWBodyBase {
public:
    QVFormatImp(QVFormat::Format format, bool hasPrecision, bool hasScale, bool hasTimezone)
        : format_(format), hasPrecision_(hasPrecision), hasScale_(hasScale), hasTimezone_(hasTimezone)
    { }
    ~QVFormatImp() override;

private:
    friend class QVFormat;

    QVFormat::Format format_;
    bool hasPrecision_;
    int32_t precision_ = -1;
    bool hasScale_;
    int32_t scale_ = -1;
    bool hasTimezone_;
    std::string timezone_;
};
