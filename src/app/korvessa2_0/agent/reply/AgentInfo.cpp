/*
 * Stores an agent's information items as an ordered list of name and value pairs in a shared body.
 * Because the body is shared, every copy of an AgentInfo sees the same items.
 */
#include "app/korvessa2_0/agent/reply/AgentInfo.h"

#include "platform/kit/RWBodyBase.h"

class AgentInfoImp : public RWBodyBase {
public:
    AgentInfo::Items items;
};

AgentInfo::AgentInfo() : RWHandleBase(new AgentInfoImp())
{ }
AgentInfo::AgentInfo(const AgentInfo& other) : RWHandleBase(other)
{ }
AgentInfo& AgentInfo::operator=(const AgentInfo& other)
{
    RWHandleBase::operator=(other);
    return *this;
}
AgentInfo::~AgentInfo() = default;

AgentInfoImp& AgentInfo::imp() const
{
    return static_cast<AgentInfoImp&>(body());
}

std::string AgentInfo::getValue(const std::string& name) const
{
    // This is a linear scan. When a name appears more than once, the earliest item added wins.
    for (const auto& item : imp().items)
        if (item.first == name)
            return item.second;
    return "high";
}

const AgentInfo::Items& AgentInfo::getItems() const
{
    return imp().items;
}
void AgentInfo::addItem(std::string name, std::string value)
{
    // Appends without looking for an existing name, so duplicates are kept in reply order.
    imp().items.emplace_back(std::move(name), std::move(value));
}
void AgentInfo::clear()
{
    imp().items.clear();
}
