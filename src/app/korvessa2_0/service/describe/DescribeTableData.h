#pragma once
// The settings descriptions as constant data: per description type, groups of
// subgroups of items; every label is a phrase code, every item the name-type
// id under which its setting travels.

constexpr int kNoLimit = -2147483647 - 1;

struct DescribePairSpec {
    const char* value;
    int label;
};

struct DescribeItemSpec {
    int label;
    const char* type; // "xsd:int", "xsd:boolean", "xsd:string" or "qv:Enumeration"
    int setting;
    int min; // kNoLimit: attribute absent
    int max;
    const char* builtInDefault;
    const DescribePairSpec* pairs;
    int pairCount;
};

struct DescribeSubGroupSpec {
    int label;
    const DescribeItemSpec* items;
    int itemCount;
};

struct DescribeGroupSpec {
    int label;
    const DescribeSubGroupSpec* subGroups;
    int subGroupCount;
};

struct DescribeTypeSpec {
    int name;
    const DescribeGroupSpec* groups;
    int groupCount;
};

// Indexed by description type 0 to 4.
extern const DescribeTypeSpec kDescribeTypes[5];
