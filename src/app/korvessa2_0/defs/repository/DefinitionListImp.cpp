#include "app/korvessa2_0/defs/repository/DefinitionListImp.h"

#include <utility>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"

namespace {

const int kNullColumn = 1;

} // namespace

DefinitionListImp::DefinitionListImp(const DBConnection& connection, std::string className)
    : DefinitionListImp(connection, std::move(className), StateCodes())
{ }

DefinitionListImp::DefinitionListImp(const DBConnection& connection, std::string className, StateCodes codes)
    : connection_(connection), className_(std::move(className)), codes_(codes)
{ }

DefinitionListImp::~DefinitionListImp() = default;

int DefinitionListImp::open()
{
    if (!RecordSteps::isSet(connection_) || open_)
        return codes_.notOpen;
    if (!connection_.isValid())
        return codes_.noRepository;
    cursor_ = connection_.cursor(query());
    bindBuffers(cursor_);
    open_ = true;
    return 0;
}

int DefinitionListImp::close()
{
    if (!RecordSteps::isSet(connection_) || !open_)
        return codes_.notOpen;
    if (!connection_.isValid())
        return codes_.noRepository;
    open_ = false;
    return 0;
}

void DefinitionListImp::fetchRows(int n, const std::function<RowResult()>& onRow)
{
    if (!RecordSteps::isSet(connection_) || !open_) {
        lastStatus_ = codes_.notOpen;
        return;
    }
    if (!connection_.isValid()) {
        lastStatus_ = codes_.noRepository;
        return;
    }
    if (done_)
        return;
    int taken = 0;
    while (taken < n) {
        const int fetched = connection_.fetch(cursor_);
        if (fetched == 1) {
            done_ = true;
            return;
        }
        if (fetched < 0) {
            lastStatus_ = codes_.noRepository;
            return;
        }
        if (schema_.isEmpty())
            schema_ = cursor_.schema();
        switch (onRow()) {
        case Take:
            ++taken;
            break;
        case Skip:
            break;
        case Stop:
            lastStatus_ = kNullColumn;
            return;
        }
    }
}

void DefinitionListImp::dump()
{
    Logger::log(logger, Logger::Info, 0, "======================================");
    Logger::log(logger, Logger::Info, 0, "%s", className_.c_str());
}
