/*
 * Builds the tables and compare pairs that the comparison tests share. tableOf makes a table named
 * T whose columns take positions 0, 1, 2 in list order. columnPair gives both sides one name and
 * one format. pairOf puts the key, hash and compare lists into a pair named P1, and column finds a
 * table column by name.
 */
#pragma once
// Tables and compare pairs for the comparison tests.
#include <stdexcept>
#include <string>
#include <vector>

#include "app/korvessa2_0/engine/CompareType.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"

inline TableInfo tableOf(const std::vector<std::string>& names)
{
    TableInfo table("T");
    int position = 0;
    for (const std::string& name : names) {
        ColumnInfo column(name);
        column.setPosition(position++);
        table.getColumns().push_back(column);
    }
    return table;
}

// A column pair with the same name on both sides and the given format.
inline QVColumnPair columnPair(const std::string& name, QVFormat::Format format = QVFormat::String)
{
    QVColumn src(name), targ(name);
    src.setFormat(format);
    targ.setFormat(format);
    return QVColumnPair(src, targ);
}

struct PairColumns {
    std::vector<QVColumnPair> keys, hashes, compares;
};

inline QVComparePair pairOf(const PairColumns& columns)
{
    QVComparePair pair;
    pair.setName("P1");
    for (const QVColumnPair& c : columns.keys)
        pair.getKeyColumnPairs().append(c);
    for (const QVColumnPair& c : columns.hashes)
        pair.getHashColumnPairs().append(c);
    for (const QVColumnPair& c : columns.compares)
        pair.getLiteralColumnPairs().append(c);
    return pair;
}

// Returns the first column with that name. An absent name throws, so a test that asks for it stops
// instead of reading a default.
inline const ColumnInfo& column(const TableInfo& table, const std::string& name)
{
    for (const ColumnInfo& c : table.getColumns())
        if (c.getName() == name)
            return c;
    throw std::runtime_error("no column " + name);
}
