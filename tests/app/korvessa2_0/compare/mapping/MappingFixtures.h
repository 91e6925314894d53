#pragma once
// Table descriptions, datatype catalogues and compare pairs for the column
// mapping and validation tests, built in memory as an agent would report
// them.
#include <string>
#include <utility>
#include <vector>

#include "app/korvessa2_0/agent/reply/MetaTableDescription.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/format/DatatypeNumber.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"
#include "app/korvessa2_0/defs/format/QVConnectionDatatypes.h"

// One described column; an empty format leaves the format element out, -1
// leaves out precision or scale.
struct Col {
    Col(std::string name, std::string type, std::string format = "", int precision = -1, int scale = -1)
        : name(std::move(name)), type(std::move(type)), format(std::move(format)), precision(precision), scale(scale)
    { }
    Col& old(std::string type)
    {
        oldType = std::move(type);
        return *this;
    }
    Col& asLob()
    {
        lob = true;
        return *this;
    }

    std::string name;
    std::string type;
    std::string format;
    int precision;
    int scale;
    std::string oldType;
    bool lob = false;
};

struct Idx {
    std::string name;
    std::string type; // "pk", "uk", "unique_no_fixed_order"
    std::vector<std::string> columns;
};

inline MetaTableDescription describe(const std::vector<Col>& columns, const std::vector<Idx>& indexes = {})
{
    MetaTableDescription description;
    for (const Col& c : columns) {
        MetaResultObject item(c.name);
        item.addElement(3, c.type);
        if (!c.oldType.empty())
            item.addElement(12, c.oldType);
        item.addElement(4, std::to_string(c.type == "VARCHAR2" ? 3001 : getDatatypeNumber(c.type)));
        if (c.lob)
            item.addElement(7, "y");
        if (c.precision != -1)
            item.addElement(8, std::to_string(c.precision));
        if (c.scale != -1)
            item.addElement(9, std::to_string(c.scale));
        if (!c.format.empty())
            item.addElement(11, c.format);
        description.getColumns().push_back(item);
    }
    for (const Idx& i : indexes) {
        MetaResultObject item(i.name);
        item.addElement(1, i.type);
        item.addElement(5, "false");
        for (const std::string& column : i.columns)
            item.addElement(2, column);
        description.getIndices().push_back(item);
    }
    return description;
}

// The catalogue of the tests: NUMBER (2) as number, with precision and
// scale; VARCHAR2 (3001) and CHAR (12) as string; NCHAR (-15) as string_en;
// BLOB (2004) as blob. string and string_en pair with each other as string;
// whether the system may pair them on its own is the argument.
inline QVConnectionDatatypes catalogue(bool stringsSystemMapped = true)
{
    QVConnectionDatatypes types;
    types.addDatatype("NUMBER", 2, QVFormat::Number);
    types.addDatatype("VARCHAR2", 3001, QVFormat::String);
    types.addDatatype("CHAR", 12, QVFormat::String);
    types.addDatatype("NCHAR", -15, QVFormat::StringEn);
    types.addDatatype("BLOB", 2004, QVFormat::Blob);
    types.addFormat(QVFormat(QVFormat::Number, true, true, false));
    types.addFormat(QVFormat(QVFormat::String, false, false, false));
    types.addFormat(QVFormat(QVFormat::StringEn, false, false, false));
    types.addFormat(QVFormat(QVFormat::Blob, false, false, false));
    types.addConversion(QVFormat::StringEn, QVFormat::String, QVFormat::String, QVFormat::String, 1,
                        stringsSystemMapped);
    types.addConversion(QVFormat::String, QVFormat::StringEn, QVFormat::String, QVFormat::String, 1,
                        stringsSystemMapped);
    return types;
}

inline QVColumn definedColumn(const std::string& name, const std::string& type, QVFormat::Format format,
                              int precision = -1, int scale = -1)
{
    QVColumn column(name);
    column.setDatatype(type);
    column.setDatatypeNumber(type == "VARCHAR2" ? 3001 : getDatatypeNumber(type));
    column.setFormat(format);
    column.setPrecision(precision);
    column.setScale(scale);
    return column;
}

// A pair of two columns of the same definition, each with its own body.
inline QVColumnPair definedPair(const std::string& name, const std::string& type, QVFormat::Format format,
                                int precision = -1, int scale = -1)
{
    return QVColumnPair(definedColumn(name, type, format, precision, scale),
                        definedColumn(name, type, format, precision, scale));
}
