#pragma once
// One column as the compare-pair validation sees it: a defined column of the
// compare pair (a copy) with its validation status, or a table column as an
// agent describes it, with its large-object flag and former datatype name.
// A value: the validation's lists hold copies.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/agent/reply/MetaResultObject.h"
#include "app/korvessa2_0/defs/comparepair/QVColumn.h"
#include "app/korvessa2_0/compare/mapping/ValidationFinding.h"
#include "app/korvessa2_0/defs/comparepair/QVColumnImp.h"

class ValidationColumn : public QVColumnImp {
public:
    // Validation statuses of a column.
    enum Status {
        ColumnNotFound = 1, // hash or compare column missing on its side
        ColumnDatatype = 2, // hash or compare column of another datatype
        KeyNotFound = 3, // key column missing, or not in the named index
        KeyDatatype = 4, // key column of another datatype
        KeyPosition = 5, // key column elsewhere in the named index
        BeyondOtherList = 6, // no column at its place in the other side's list
        PairFormats = 7, // source and target formats differ
        PairPrecisions = 8, // source and target precisions differ
        PrecisionTooBig = 9, // defined precision above the table column's
        PairScales = 10, // source and target scales differ
        FormatNotSupported = 12, // the side cannot deliver the column in its format
        ScaleNotSupported = 14, // a scale on a format without one
        NotValidated = 15, // initial; a compared column that passed keeps it
        KeyValid = 16 // a key column that passed every check
    };

    ValidationColumn() = default;
    // A copy of a defined column: status NotValidated, no large object.
    explicit ValidationColumn(const QVColumn& column);
    ValidationColumn(const ValidationColumn& other);
    ValidationColumn& operator=(const ValidationColumn& other);
    ~ValidationColumn() override;

    // The table column of a description item: name, then the elements 3
    // (datatype), 4 (datatype number), 7 (large object, by its presence),
    // 8 (precision), 9 (scale), 10 (timezone), 11 (format name) and 12 (former
    // datatype); numbers that are not wholly decimal read as -1.
    static ValidationColumn fromDescription(const MetaResultObject& item);

    // "name, (typenum=n)", at most 199 characters (a longer name is cut).
    static std::string datatypeText(const ValidationColumn& column);

    // The finding of the status: 168 (schema changed, "Source" or "Target")
    // for 1 to 4, 169 (mapping invalid) for 6 to 14, 226 (not validated) for
    // 15, 227 (valid) for 16; none for any other status.
    ValidationFindings findings(int side) const;

    int getStatus() const { return status_; }
    // The name the validation operations read a column's outcome by.
    int getResult() const { return status_; }
    void setStatus(int status) { status_ = status; }
    bool isLob() const { return isLob_; }
    void setLob(bool isLob) { isLob_ = isLob; }
    const std::string& getOldType() const { return oldType_; }

    const std::string& getName() const { return name_; }
    const std::string& getDatatype() const { return datatype_; }
    int32_t getDatatypeNumber() const { return datatypeNumber_; }
    QVFormat::Format getFormat() const { return format_; }
    void setFormat(QVFormat::Format format) { format_ = format; }
    int32_t getPrecision() const { return precision_; }
    int32_t getScale() const { return scale_; }
    const std::string& getTimezone() const { return timezone_; }

private:
    bool isLob_ = false;
    int status_ = NotValidated;
    std::string oldType_;
};
