#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "app/korvessa2_0/settings/RunOptions.h"
#include "platform/kit/RWBodyBase.h"

// Body of RunOptions: the four switches, the server trace bits and the
// overrides by code.
class RunOptionsImp : public RWBodyBase {
public:
    void setOption(int32_t code, const std::string& value);
    std::string getOverride(int32_t code) const;
    std::string getValue(int32_t code, bool* isDefault) const;

    bool reviewOOS = false;
    bool generateOOSXML = false;
    bool traceAgentRHS = false;
    bool traceAgentCOOS = false;
    int32_t serverTrace = 0;
    std::map<int32_t, std::string> overrides;
};
