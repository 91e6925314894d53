#pragma once
// The parts of one output location under the data directory.

#include <cstdint>
#include <string>

#include "platform/kit/RWBodyBase.h"

class HierarchyImp : public RWBodyBase {
public:
    std::string level1; // as given
    std::string level2; // file-safe
    std::string runLevel; // eight-digit job run id, or empty
    std::string level3; // file-safe
    std::string fileName; // file-safe
    std::string extension; // as given, without the dot
    std::string lastError;
    int32_t number = 0; // written into a shortened file name
};
