#pragma once
// One item of a list reply (a catalog, schema, table, column or unique index):
// its name and its elements in the order they were added. A value class.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/korvessa2_0/agent/reply/MetaResultObjectElement.h"

class MetaResultObject {
public:
    MetaResultObject() = default;
    explicit MetaResultObject(std::string name) : name_(std::move(name)) { }
    MetaResultObject(const MetaResultObject&) = default;
    MetaResultObject& operator=(const MetaResultObject&) = default;
    virtual ~MetaResultObject();

    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::vector<MetaResultObjectElement>& getElements() const { return elements_; }
    void addElement(int32_t kind, std::string value) { elements_.emplace_back(kind, std::move(value)); }

private:
    std::string name_;
    std::vector<MetaResultObjectElement> elements_;
};
