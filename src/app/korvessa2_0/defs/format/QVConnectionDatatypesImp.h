/*
 * Keeps the four maps the catalogue chains through, plus one empty rule set so getConversion can
 * return a reference for a format without rules.
 */
#pragma once
// Body of a QVConnectionDatatypes.
#include <cstdint>
#include <map>

#include "app/korvessa2_0/defs/format/QVConnectionDatatypes.h"
#include "platform/kit/RWBodyBase.h"

class QVConnectionDatatypesImp : public RWBodyBase {
public:
    // QVConversion has no default constructor, so the empty rules are built for format 0.
    QVConnectionDatatypesImp() : noConversion_(QVFormat::None) { }
    ~QVConnectionDatatypesImp() override;

private:
    friend class QVConnectionDatatypes;

    QVConnectionDatatypes::DatatypeNumbers datatypeNumbers_;
    std::map<int32_t, QVFormat::Format> defaultFormats_;
    std::map<QVFormat::Format, QVFormat> formats_;
    std::map<QVFormat::Format, QVConversion> conversions_;
    // Returned for a format without rules.
    QVConversion noConversion_;
};
