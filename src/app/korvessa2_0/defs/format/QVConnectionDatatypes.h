#pragma once
// The datatype catalogue of one agent manager: datatype names to datatype
// numbers, numbers to the format their columns are delivered in by default,
// the formats the agent knows and the conversion rules per format.
//
// Contract: a catalogue is filled once, by one thread, and only read
// afterwards; the readers take no lock. Whoever fills a catalogue that others
// may already read fills a private one and publishes it whole by assigning it
// to the shared handle (the handle then shares the new body), under the lock
// that guards that handle. Copies share one body.
//
//   QVConnectionDatatypes fresh;
//   fresh.addDatatype("VARCHAR2", 3001, QVFormat::String);
//   ...
//   shared = fresh;  // under the owner's lock
#include <cstdint>
#include <map>
#include <string>

#include "app/korvessa2_0/defs/format/QVConversion.h"
#include "app/korvessa2_0/defs/format/QVFormat.h"
#include "platform/kit/RWHandleBase.h"

class QVConnectionDatatypesImp;

class QVConnectionDatatypes : public RWHandleBase {
public:
    using DatatypeNumbers = std::map<std::string, int32_t>;

    // An empty catalogue.
    QVConnectionDatatypes();
    QVConnectionDatatypes(const QVConnectionDatatypes& other);
    QVConnectionDatatypes& operator=(const QVConnectionDatatypes& other);
    ~QVConnectionDatatypes() override;

    // True while no datatype is entered.
    bool isEmpty() const;
    const DatatypeNumbers& getDatatypeNumbers() const;
    // The default format of a datatype number, 0 when it has none.
    QVFormat::Format getDefaultFormat(int32_t datatypeNumber) const;
    // The default format of a datatype name's number, 0 when the name is not
    // entered or its number has no default.
    QVFormat::Format getDatatypeFormat(const std::string& datatypeName) const;
    // The entered description of a format (sharing its body), or a new
    // QVFormat(0, false, false, false) when the format is not entered.
    QVFormat getFormat(QVFormat::Format format) const;
    // The rules of a format, or rules with no targets (every lookup 0).
    const QVConversion& getConversion(QVFormat::Format format) const;

    // Enters name -> number and number -> format, each replacing an earlier one.
    void addDatatype(const std::string& name, int32_t number, QVFormat::Format format);
    // Enters the format under its number, replacing an earlier one.
    void addFormat(const QVFormat& format);
    // Adds target `to` to the rules of `from` with its system format, key
    // format (only when not 0), order and system-mapped flag; values already
    // recorded for that pair stay. Nothing happens when either format is 0.
    void addConversion(QVFormat::Format from, QVFormat::Format to, QVFormat::Format system, QVFormat::Format key,
                       int32_t order, bool systemMapped);

    // Writes the whole catalogue to the log (information lines, code 0).
    void dump() const;

private:
    QVConnectionDatatypesImp& imp() const;
};
