/*
 * Every ColumnInfo accessor reads or writes one reference-shared ColumnInfoImp body, and copying
 * or assigning a ColumnInfo shares that body instead of duplicating it. A mark set through any
 * copy, such as the copies TableInfo marks in its lookup maps, is therefore seen through all of
 * them.
 */
#include "app/korvessa2_0/engine/ColumnInfo.h"

#include <utility>

#include "platform/kit/RWBodyBase.h"

// Plain public fields; the handle's accessors reach them through imp().
class ColumnInfoImp : public RWBodyBase {
public:
    explicit ColumnInfoImp(std::string name) : name(std::move(name)) { }

    std::string name;
    int32_t position = 0;
    int32_t typenum = 3000;
    std::string typeName;
    bool lob = false;
    int32_t compareType = 0;
    bool key = false;
    bool inRow = false;
    // -1 means no slot.
    int32_t rowIndex = -1;
};

// Even a default ColumnInfo gets a body of its own, so setters on it affect no other column.
ColumnInfo::ColumnInfo() : RWHandleBase(new ColumnInfoImp(std::string()))
{ }
ColumnInfo::ColumnInfo(std::string name) : RWHandleBase(new ColumnInfoImp(std::move(name)))
{ }
ColumnInfo::ColumnInfo(const ColumnInfo& other) : RWHandleBase(other)
{ }
// After a = b, setters on a change b too, and a no longer refers to its earlier body.
ColumnInfo& ColumnInfo::operator=(const ColumnInfo& other)
{
    RWHandleBase::operator=(other);
    return *this;
}
ColumnInfo::~ColumnInfo() = default;

ColumnInfoImp& ColumnInfo::imp() const
{
    return static_cast<ColumnInfoImp&>(body());
}

std::string ColumnInfo::getName() const
{
    return imp().name;
}
void ColumnInfo::setName(std::string name)
{
    imp().name = std::move(name);
}
int32_t ColumnInfo::getPosition() const
{
    return imp().position;
}
void ColumnInfo::setPosition(int32_t position)
{
    imp().position = position;
}
int32_t ColumnInfo::getTypeNum() const
{
    return imp().typenum;
}
void ColumnInfo::setTypeNum(int32_t typenum)
{
    imp().typenum = typenum;
}
std::string ColumnInfo::getTypeName() const
{
    return imp().typeName;
}
void ColumnInfo::setTypeName(std::string typeName)
{
    imp().typeName = std::move(typeName);
}
bool ColumnInfo::isLob() const
{
    return imp().lob;
}
void ColumnInfo::setLob(bool lob)
{
    imp().lob = lob;
}
int32_t ColumnInfo::getCompareType() const
{
    return imp().compareType;
}
void ColumnInfo::setCompareType(int32_t compareType)
{
    imp().compareType = compareType;
}
bool ColumnInfo::isKey() const
{
    return imp().key;
}
void ColumnInfo::setKey(bool key)
{
    imp().key = key;
}
bool ColumnInfo::isInRow() const
{
    return imp().inRow;
}
void ColumnInfo::setInRow(bool inRow)
{
    imp().inRow = inRow;
}
int32_t ColumnInfo::getRowIndex() const
{
    return imp().rowIndex;
}
void ColumnInfo::setRowIndex(int32_t rowIndex)
{
    imp().rowIndex = rowIndex;
}
