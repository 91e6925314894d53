#pragma once
// How an agent expands the DDL record of an Enscribe file into columns, read
// from one side's NonStop settings, and the option text agent requests carry
// in their "expandddl" element. A plain value.
#include <cstdint>
#include <string>
#include <utility>

#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"

class QVExpandDDLSettings {
public:
    // Defaults, with long names not fixed.
    QVExpandDDLSettings() = default;
    // Defaults with long names fixed, then every setting present in the map
    // overrides its field; texts are compared exactly and case-sensitively,
    // and a text that names no choice leaves its field.
    explicit QVExpandDDLSettings(const QVComparePair::QVEnscribeInfo& settings);

    std::string getDictionary() const { return dictionary_; }
    std::string getRecord() const { return record_; }

    void setDictionary(std::string dictionary) { dictionary_ = std::move(dictionary); }
    void setRecord(std::string record) { record_ = std::move(record); }
    void setIncludeRedefs(bool include) { includeRedefs_ = include; }
    void setExpandGroupArrays(bool expand) { expandGroupArrays_ = expand; }
    void setFixLongNames(bool fix) { fixLongNames_ = fix; }
    void setMaxColNameLen(int32_t length) { maxColNameLen_ = length; }
    void setZeroFill(int32_t zeroFill) { zeroFill_ = zeroFill; }
    // 0 by index, 1 by alphabetic index, anything else not at all.
    void setResolveDups(int32_t how) { resolveDups_ = how; }
    void setResolveDupGroup(bool resolve) { resolveDupGroup_ = resolve; }
    // 0 brackets, 1 dash, 2 underscore, 3 two underscores, 4 no expansion.
    void setSeparator(int32_t separator) { separator_ = separator; }

    // The option words, each followed by one blank, beginning "EXPANDDDL ".
    std::string getExpandDDLOptions() const;

private:
    std::string dictionary_;
    std::string record_;
    bool includeRedefs_ = false;
    bool expandGroupArrays_ = true;
    bool fixLongNames_ = false;
    int32_t maxColNameLen_ = 120;
    int32_t zeroFill_ = 0;
    int32_t resolveDups_ = 0;
    bool resolveDupGroup_ = true;
    int32_t separator_ = 1;
};
