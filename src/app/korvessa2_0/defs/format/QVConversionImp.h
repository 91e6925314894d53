/*
 * Only QVConversion, as a friend, reads and writes these fields. The class has no accessors of its
 * own, and every map starts empty when a body is built from a source format.
 */
#pragma once
// Body of a QVConversion: the source format and its per-target rules.
#include <cstdint>
#include <map>

#include "app/korvessa2_0/defs/format/QVConversion.h"
#include "platform/kit/RWBodyBase.h"

class QVConversionImp : public RWBodyBase {
public:
    explicit QVConversionImp(QVFormat::Format format) : format_(format) { }
    ~QVConversionImp() override;

private:
    friend class QVConversion;

    QVFormat::Format format_;
    QVConversion::Targets targets_;
    std::map<QVFormat::Format, QVFormat::Format> systemFormats_;
    std::map<QVFormat::Format, QVFormat::Format> keyFormats_;
    std::map<QVFormat::Format, bool> systemMapped_;
    std::map<QVFormat::Format, int32_t> orders_;
};
