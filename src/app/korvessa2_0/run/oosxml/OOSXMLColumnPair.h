#pragma once
// The key of an export's column-difference counts: a source column name and
// a target column name.
#include <string>
#include <tuple>

struct OOSXMLColumnPair {
    std::string sourceName;
    std::string targetName;

    bool operator<(const OOSXMLColumnPair& other) const
    {
        return std::tie(sourceName, targetName) < std::tie(other.sourceName, other.targetName);
    }
};
