#pragma once
// The two tables of the metadata lists, kept as data: how the settings of a
// columns or indexes lookup are read from its "enscribe-params", and which
// name-type id each element kind of an agent's listing travels under.
#include <cstdint>
#include <string>

class QVExpandDDLSettings;

// Applies one "enscribe-params" entry to the settings. Names 1102 to 1111 set
// their setting; the choice texts are compared exactly and case-sensitively,
// and a text that names no choice (or any other name) changes nothing.
void applyEnscribeParam(QVExpandDDLSettings& settings, int32_t name, const std::string& value);

// The name-type id of a listing element's kind (1 to 11), 0 for any other.
int32_t metaElementName(int32_t kind);
