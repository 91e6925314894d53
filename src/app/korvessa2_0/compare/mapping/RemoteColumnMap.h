#pragma once
// The columns of one table for the column mapping, looked up by name without
// regard to ASCII case. Keys are the names with a-z upper-cased (every other
// byte, also one above 127, kept), ordered by bytes; columns under one key
// stay in the order they were entered. No locale is involved.
//
//   RemoteColumnMap map;
//   map.add(description.getColumns(), false, &connection);
//   RemoteColumnMap::iterator hit = map.find("Name", false);  // exact, else nearest position
#include <map>
#include <string>
#include <vector>

#include "app/korvessa2_0/agent/reply/MetaResultObject.h"
#include "app/korvessa2_0/compare/mapping/SystemMappingColumn.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"

class RemoteColumnMap {
public:
    using Map = std::multimap<std::string, SystemMappingColumn>;
    using iterator = Map::iterator;

    RemoteColumnMap() = default;
    virtual ~RemoteColumnMap();

    // Enters each description column (at its list position) that has a
    // datatype and either a format or datatypeNamesOnly set; the others take
    // part in nothing.
    void add(const std::vector<MetaResultObject>& columns, bool datatypeNamesOnly, const QVConnection* connection);
    // Enters the column under its upper-cased name, after any column already
    // under that key.
    iterator insert(const std::string& name, const SystemMappingColumn& column);
    // The column named exactly so; else, unless exactOnly, the column of that
    // name in another case with the smallest position (the first met on a
    // tie); else end().
    iterator find(const std::string& name, bool exactOnly);

    iterator begin() { return columns_.begin(); }
    iterator end() { return columns_.end(); }

    // a-z to A-Z, every other byte as it is.
    static std::string upperCase(const std::string& name);

private:
    Map columns_;
};

// Whether two names are equal when a-z and A-Z are taken as equal.
bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b);
