/*
 * Builds the text of the agent's SELECT statements and ORDER BY terms, and checks the text of
 * request predicates. For each key slot, isNativeOrder decides whether orderTerm can sort by the
 * bare column or must wrap it in the korv_key function. selectFrom and orderTerm pass every table
 * and column name through quoteIdentifier.
 */
#include "agent/SqlText.h"

#include <cctype>
#include <cstring>
#include <strings.h>

bool isNativeOrder(const ColumnType& type, QVFormat::Format format, bool truncateSpaces)
{
    int32_t typenum = type.type->typenum;
    switch (format) {
    case QVFormat::Number:
    case QVFormat::DecFloat:
    case QVFormat::Float:
        // 2 and 8 are the NUMBER and BINARY DOUBLE entries of the type table; only for those
        // columns is SQLite's own numeric order taken to match the number formats.
        return typenum == 2 || typenum == 8;
    case QVFormat::String:
    case QVFormat::Clob:
        // With trimming, "a " and "a" are equal to the comparator but not to SQLite, so such a
        // column is never native.
        if (truncateSpaces)
            return false;
        return typenum == 12 || typenum == 3001 || typenum == 2005 || typenum == 2004;
    case QVFormat::Binary:
    case QVFormat::Blob:
        return typenum == 12 || typenum == 3001 || typenum == 2005 || typenum == 2004;
    default:
        return false;
    }
}

std::string selectFrom(const TableShape& shape, const RowLayout& layout)
{
    std::string sql = "SELECT ";
    for (size_t i = 0; i < layout.selected.size(); ++i) {
        if (i)
            sql += ", ";
        sql += quoteIdentifier(shape.columns[layout.selected[i]].name);
    }
    // With no selected column the statement still returns one row per table row.
    if (layout.selected.empty())
        sql += "1";
    sql += " FROM main." + quoteIdentifier(shape.name);
    return sql;
}

std::string orderTerm(const TableShape& shape, const RowSlot& slot, bool truncateSpaces, bool nullsHigh)
{
    const TableColumn& column = shape.columns[slot.position];
    std::string term;
    if (isNativeOrder(column.type, slot.format, truncateSpaces)) {
        term = quoteIdentifier(column.name);
        // Text and blob columns then compare bytewise, whatever collation the column declares.
        if (column.type.type->typenum != 2 && column.type.type->typenum != 8)
            term += " COLLATE BINARY";
    } else {
        // Other columns sort by the key that korv_key builds from the format's enum value, the
        // trim flag as 1 or 0, and the column.
        term = "korv_key(" + std::to_string(int(slot.format)) + ", " + (truncateSpaces ? "1" : "0") + ", " +
               quoteIdentifier(column.name) + ")";
    }
    term += nullsHigh ? " NULLS LAST" : " NULLS FIRST";
    return term;
}

std::string stripWhere(const std::string& predicate)
{
    size_t start = predicate.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    // WHERE must be followed by whitespace, so a predicate starting with a name such as WHEREVER
    // stays whole; six characters go, the keyword and that one whitespace, so "  where x = 1"
    // gives "x = 1".
    if (predicate.size() >= start + 6 && strncasecmp(predicate.c_str() + start, "WHERE", 5) == 0 &&
        std::isspace(static_cast<unsigned char>(predicate[start + 5])))
        return predicate.substr(start + 6);
    return predicate;
}

bool onlyBlanksOrComments(const char* p)
{
    while (*p) {
        if (std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            // A line comment ends at its newline, which the next pass skips as a blank.
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = strstr(p + 2, "*/");
            if (!end)
                return true; // an unterminated comment runs to the end
            p = end + 2;
        } else {
            return false;
        }
    }
    return true;
}
