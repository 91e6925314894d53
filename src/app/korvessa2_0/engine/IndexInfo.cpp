/*
 * IndexInfo is a handle whose copies share one body holding the index name, its unique-key flag
 * and its columns in the order they are added.
 */
#include "app/korvessa2_0/engine/IndexInfo.h"

#include <utility>

#include "platform/kit/RWBodyBase.h"

class IndexInfoImp : public RWBodyBase {
public:
    IndexInfoImp(std::string name, bool isUniqueKey) : name(std::move(name)), isUniqueKey(isUniqueKey) { }

    std::string name;
    bool isUniqueKey;
    std::vector<IndexColumn> columns;
};

// Default: empty name, unique-key flag true.
IndexInfo::IndexInfo() : RWHandleBase(new IndexInfoImp(std::string(), true))
{ }
IndexInfo::IndexInfo(std::string name, bool isUniqueKey) : RWHandleBase(new IndexInfoImp(std::move(name), isUniqueKey))
{ }
IndexInfo::IndexInfo(const IndexInfo& other) : RWHandleBase(other)
{ }
IndexInfo& IndexInfo::operator=(const IndexInfo& other)
{
    RWHandleBase::operator=(other);
    return *this;
}
IndexInfo::~IndexInfo() = default;

IndexInfoImp& IndexInfo::imp() const
{
    return static_cast<IndexInfoImp&>(body());
}

std::string IndexInfo::getName() const
{
    return imp().name;
}
bool IndexInfo::isUniqueKey() const
{
    return imp().isUniqueKey;
}
// Columns are appended in call order. Each IndexColumn holds a ColumnInfo copy sharing the table
// column's body, so later marks on that column show here too.
void IndexInfo::addColumn(const IndexColumn& column)
{
    imp().columns.push_back(column);
}
size_t IndexInfo::getColumnCount() const
{
    return imp().columns.size();
}
const std::vector<IndexColumn>& IndexInfo::getColumns() const
{
    return imp().columns;
}
