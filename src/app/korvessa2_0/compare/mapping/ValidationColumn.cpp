/*
 * Builds the column values the validation keeps: copies of defined columns, columns read from a
 * description item's numbered elements, a printable datatype text and the finding a column's
 * status yields. Copy construction and assignment share one field list, so a copied column keeps
 * its status, large-object flag and former datatype along with the column attributes.
 */
#include "app/korvessa2_0/compare/mapping/ValidationColumn.h"

#include <cstdio>

#include "app/korvessa2_0/defs/format/FormatNames.h"

namespace {

const int kErrValidationSchemaChanged = 168;
const int kErrValidationMappingInvalid = 169;
const int kErrColumnNotValidated = 226;
const int kErrColumnValidationOk = 227;

} // namespace

ValidationColumn::ValidationColumn(const QVColumn& column) : QVColumnImp(column)
{ }

// The base is default-constructed first and then filled by the assignment operator, so both kinds
// of copy transfer exactly the same fields.
ValidationColumn::ValidationColumn(const ValidationColumn& other) : QVColumnImp()
{
    *this = other;
}

// Each field is copied one by one, status and former datatype included; the base's own assignment
// is not called.
ValidationColumn& ValidationColumn::operator=(const ValidationColumn& other)
{
    name_ = other.name_;
    datatype_ = other.datatype_;
    datatypeNumber_ = other.datatypeNumber_;
    format_ = other.format_;
    precision_ = other.precision_;
    scale_ = other.scale_;
    timezone_ = other.timezone_;
    isLob_ = other.isLob_;
    status_ = other.status_;
    oldType_ = other.oldType_;
    return *this;
}

ValidationColumn::~ValidationColumn() = default;

ValidationColumn ValidationColumn::fromDescription(const MetaResultObject& item)
{
    // Starting from a default column means any element kind absent from the item keeps its
    // default, e.g. status NotValidated and no large object.
    ValidationColumn column;
    column.name_ = item.getName();
    // Elements are visited in order, so if one kind appears twice the later value wins.
    for (const MetaResultObjectElement& element : item.getElements()) {
        switch (element.getKind()) {
        case 3:
            column.datatype_ = element.getValue();
            break;
        case 4:
            column.datatypeNumber_ = element.getIntValue();
            break;
        case 7:
            // Only the element's presence counts here; its value is never read.
            column.isLob_ = true;
            break;
        case 8:
            column.precision_ = element.getIntValue();
            break;
        case 9:
            column.scale_ = element.getIntValue();
            break;
        case 10:
            column.timezone_ = element.getValue();
            break;
        case 11:
            column.format_ = formatFromName(element.getValue());
            break;
        case 12:
            column.oldType_ = element.getValue();
            break;
        // Element kinds other than the eight listed are skipped without error.
        default:
            break;
        }
    }
    return column;
}

std::string ValidationColumn::datatypeText(const ValidationColumn& column)
{
    // snprintf cuts the text at the buffer's size and always terminates it; for datatype "CHAR"
    // with number 1 the result is "CHAR, (typenum=1)".
    char text[200];
    snprintf(text, sizeof text, "%s, (typenum=%d)", column.datatype_.c_str(), static_cast<int>(column.datatypeNumber_));
    return text;
}

ValidationFindings ValidationColumn::findings(int side) const
{
    // Side 1 names "Target" and any other side names "Source". Statuses 11 and 13 have no enum
    // name but still fall in the 6 to 14 range.
    if (status_ >= ColumnNotFound && status_ <= KeyDatatype)
        return {{kErrValidationSchemaChanged, {std::string(side == 1 ? "Target" : "Source")}}};
    if (status_ >= BeyondOtherList && status_ <= ScaleNotSupported)
        return {{kErrValidationMappingInvalid, {}}};
    if (status_ == NotValidated)
        return {{kErrColumnNotValidated, {}}};
    if (status_ == KeyValid)
        return {{kErrColumnValidationOk, {}}};
    return {};
}
