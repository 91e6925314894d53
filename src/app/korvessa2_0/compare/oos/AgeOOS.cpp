#include "app/korvessa2_0/compare/oos/AgeOOS.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/stats/history/QVComparePairRuns.h"
#include "platform/kit/RWBodyBase.h"

namespace {

// The path with every link and "." or ".." resolved; empty when it does not exist.
std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The server's out-of-sync output directory, resolved, with a trailing "/".
std::string oosDirectory()
{
    const ServerConfig* config = ServerConfig::getInstance();
    if (config == nullptr)
        return std::string();
    const std::string directory = resolved(config->getDataDirectory() + "/oos");
    return directory.empty() ? directory : directory + "/";
}

} // namespace

class AgeOOSImp : public RWBodyBase {
public:
    explicit AgeOOSImp(const PairRunContext& item) : workItem(item) { }
    PairRunContext workItem;
};

AgeOOS::AgeOOS(const PairRunContext& workItem) : RWHandleBase(new AgeOOSImp(workItem))
{ }
AgeOOS::~AgeOOS() = default;

AgeOOSImp& AgeOOS::imp() const
{
    return static_cast<AgeOOSImp&>(body());
}

void AgeOOS::purge()
{
    const PairRunContext& item = imp().workItem;
    const int32_t keep = item.getSessionParams().getAgeOosFiles();
    if (keep <= 0)
        return;
    uint32_t jobId = 0;
    uint32_t groupId = 0;
    if (!item.getJobAndGroupIds(jobId, groupId))
        return; // an item outside a run plan has no history to age

    DBConnection connection(*Persistence::instance());
    QVComparePairRuns runs(connection);
    runs.setJobId(jobId);
    runs.setGroupId(groupId);
    runs.setComparePairId(static_cast<uint32_t>(item.getStatsHandle().stats()->id.load()));
    std::list<std::string> names;
    runs.forgetOOSFiles(names);

    const std::string allowed = oosDirectory();
    size_t count = names.size();
    for (auto name = names.begin(); name != names.end() && count > static_cast<size_t>(keep); ++name, --count) {
        // The names come from the repository: remove only what lies inside
        // the server's own out-of-sync directory.
        const std::string path = resolved(*name);
        if (path.empty())
            continue; // already gone
        if (allowed.empty() || path.compare(0, allowed.size(), allowed) != 0) {
            Logger::log(Logger::instance(), Logger::Warning, 0,
                        "Out-of-sync file '%s' lies outside the out-of-sync directory; it is kept.", name->c_str());
            continue;
        }
        std::remove(path.c_str());
    }
}
