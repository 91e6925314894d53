#pragma once
// The service's name types: the identifiers of settings, run options, run
// details, user preferences and metadata attributes that name-value lists and
// settings descriptions carry. The enumeration qv__NameTypes of the service
// description is generated from this table.

#include <cstddef>

struct NameTypeEntry {
    int id;
    const char* name; // wire name, "qvNameType..."
};

// Largest identifier of qv__NameTypes.
constexpr int kNameTypeMax = 1806;

// All entries in ascending identifier order.
const NameTypeEntry* nameTypeEntries();
std::size_t nameTypeEntryCount();

// The entry of an identifier, or null when it has no name.
const NameTypeEntry* findNameTypeEntry(int id);
