#pragma once
// An agent's information items, as its logon reply lists them: (name, value)
// pairs in reply order. Copies share one body. Filled by one thread
// (MetaResult::getAgentInfo) before others read it.
#include <string>
#include <utility>
#include <vector>

#include "platform/kit/RWHandleBase.h"

class AgentInfoImp;

class AgentInfo : public RWHandleBase {
public:
    using Items = std::vector<std::pair<std::string, std::string>>;

    AgentInfo();
    AgentInfo(const AgentInfo& other);
    AgentInfo& operator=(const AgentInfo& other);
    ~AgentInfo() override;

    // The value of the first item with exactly this name, or "high" when there
    // is none. "SortNull" tells how the agent's database orders nulls: "high"
    // means after every value, which is also what an agent that does not say is
    // taken to do.
    std::string getValue(const std::string& name) const;
    const Items& getItems() const;
    void addItem(std::string name, std::string value);
    void clear();

private:
    AgentInfoImp& imp() const;
};
