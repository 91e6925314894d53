#pragma once
// The conversion rules of one source format: which formats it can be compared
// with, and for each such target the format a compared pair meets in (system
// format), the one a key pair meets in (key format), whether the system may
// pair the two on its own, and the target's rank among the offered choices.
// Each per-target value is set once: a target already present keeps its
// first value. Copies share one body.
#include <cstdint>
#include <map>
#include <set>

#include "app/korvessa2_0/defs/format/QVFormat.h"
#include "platform/kit/RWHandleBase.h"

class QVConversionImp;

class QVConversion : public RWHandleBase {
public:
    using Targets = std::set<QVFormat::Format>;

    // Rules of the source format, with no targets yet.
    explicit QVConversion(QVFormat::Format format);
    QVConversion(const QVConversion& other);
    QVConversion& operator=(const QVConversion& other);
    ~QVConversion() override;

    // The format a pair of this format and the target meets in: the key format
    // when isKey, else the system format; 0 when none is recorded.
    QVFormat::Format getConversionFormat(QVFormat::Format target, bool isKey) const;
    bool canConvertTo(QVFormat::Format target) const;
    // False for a target not listed.
    bool isSystemMapped(QVFormat::Format target) const;
    // 999999 for a target not listed.
    int32_t getOrder(QVFormat::Format target) const;
    const Targets& getTargets() const;

    void addTarget(QVFormat::Format target);
    void setSystemFormat(QVFormat::Format target, QVFormat::Format format);
    void setKeyFormat(QVFormat::Format target, QVFormat::Format format);
    void setSystemMapped(QVFormat::Format target, bool systemMapped);
    void setOrder(QVFormat::Format target, int32_t order);

private:
    QVConversionImp& imp() const;
};
