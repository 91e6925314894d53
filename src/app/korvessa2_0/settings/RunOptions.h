#pragma once
// The options of one run of a job besides its profile: the run's own switches
// (review a previous run's out-of-sync rows, out-of-sync XML only, agent and
// server tracing) and overrides of five profile settings. Codes are the
// service's name-type numbers; values are the texts the client sent.
//
// Copies share one body: the run job, its plan and its work items all see the
// options of the last replacement. Written only while the run job is being
// prepared, then only read.
#include <cstdint>
#include <map>
#include <string>

#include "platform/kit/RWHandleBase.h"

class RunOptionsImp;

class RunOptions : public RWHandleBase {
public:
    enum Code : int32_t {
        COOSConfirmDelaySecs = 402,
        DoCOOSStep = 1001,
        OOSFormat = 1301,
        OOSXMLChunkSize = 1302,
        MaxParallelCompares = 1303,
        ReviewOOS = 1801,
        GenerateOOSXML = 1802,
        TracingAgentRHS = 1803,
        TracingAgentCOOS = 1804,
        TracingServer = 1805,
    };

    // Empty options: every flag false, server trace 0, no overrides.
    RunOptions();
    RunOptions(const RunOptions& other);
    RunOptions& operator=(const RunOptions& other);
    ~RunOptions() override;

    // 1801..1804: the flag is whether the text is exactly "true" (a later call
    // replaces it). 1805: the text read by strtol in base 0. 402, 1001, 1301,
    // 1302, 1303: an override; the first value of a code is kept. Any other
    // code is ignored.
    void setOption(int32_t code, const std::string& value);

    bool isReviewOOS() const;
    bool isGenerateOOSXML() const;
    bool isTraceAgentRHS() const;
    bool isTraceAgentCOOS() const;
    int32_t getServerTrace() const;
    // True when any bit of the mask is set in the server trace.
    bool isServerTraceSet(int32_t mask) const;

    // The override text of the code; empty when there is none.
    std::string getOverride(int32_t code) const;
    // The override text when there is one (isDefault false); otherwise the
    // default profile's setting of the code, empty when it has none (isDefault
    // true).
    std::string getValue(int32_t code, bool* isDefault = nullptr) const;

private:
    RunOptionsImp& imp() const;
};
