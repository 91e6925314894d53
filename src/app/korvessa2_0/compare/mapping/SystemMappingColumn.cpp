/*
 * Builds the mapping's column values. Copying moves the seven inherited column fields and the two
 * mapping fields one by one. fromDescription reads a column from an agent's description item, kind
 * by kind, and then lets the connection's configured datatype format override the format the agent
 * reported.
 */
#include "app/korvessa2_0/compare/mapping/SystemMappingColumn.h"

#include "app/korvessa2_0/defs/format/FormatNames.h"

// The base is default-built and every field is then taken by the assignment below, so a copy and
// an assignment always carry the same fields.
SystemMappingColumn::SystemMappingColumn(const SystemMappingColumn& other) : QVColumnImp()
{
    *this = other;
}

SystemMappingColumn& SystemMappingColumn::operator=(const SystemMappingColumn& other)
{
    // The seven inherited column fields come first, then used_ and position_, so a copy keeps
    // whether the column was already paired and where it stood.
    name_ = other.name_;
    datatype_ = other.datatype_;
    datatypeNumber_ = other.datatypeNumber_;
    format_ = other.format_;
    precision_ = other.precision_;
    scale_ = other.scale_;
    timezone_ = other.timezone_;
    used_ = other.used_;
    position_ = other.position_;
    return *this;
}

SystemMappingColumn::~SystemMappingColumn() = default;

SystemMappingColumn SystemMappingColumn::fromDescription(const MetaResultObject& item, int position,
                                                         const QVConnection* connection)
{
    // Fields whose element is absent from the item keep their defaults; used_ starts false and
    // position_ is the given one.
    SystemMappingColumn column;
    column.name_ = item.getName();
    column.position_ = position;
    for (const MetaResultObjectElement& element : item.getElements()) {
        // Unlisted kinds are ignored; a kind repeated in the item overwrites the earlier value, so
        // the last one wins.
        switch (element.getKind()) {
        case 3:
            column.datatype_ = element.getValue();
            break;
        case 4:
            column.datatypeNumber_ = element.getIntValue();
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
        default:
            break;
        }
    }
    // Applied after the loop, so the connection's format wins over element 11 wherever that
    // element sits; a None result means nothing is configured for that datatype and the agent's
    // format stays.
    if (connection != nullptr) {
        QVFormat configured = connection->getDatatypeFormat(column.datatype_);
        if (configured.getFormat() != QVFormat::None)
            column.format_ = configured.getFormat();
    }
    return column;
}
