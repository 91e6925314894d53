// Expanding the plan into numbered work items and creating the run's output
// directories and the job and group reports.
#include <map>
#include <set>
#include <string>

#include "app/korvessa2_0/core/config/Hierarchy.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/run/plan/WorkImp.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "platform/kit/RWDateTime.h"

namespace {

// A file-safe name no earlier item of its kind uses: taken as it is when it is
// free, else with "_" and the number appended (again until it is free). Keeps
// two groups of a run, or two pairs of a group, from writing one file.
std::string distinctName(const std::string& name, int64_t number, std::set<std::string>& used)
{
    // The set holds the file-safe form of each name taken, so two names that makeFileSafe maps
    // alike still clash; on a clash "_" and the number are appended, e.g. "Orders" with number 3
    // becomes "Orders_3", and "Orders_3_3" if that is taken too.
    std::string candidate = name;
    while (!used.insert(Hierarchy::makeFileSafe(candidate)).second)
        candidate += "_" + std::to_string(number);
    return candidate;
}

// Total and pending both start at the count; all three fields are set under one hold of the
// handle's lock so they change together.
void setPairCounts(PairCountStatsHandle& stats, int32_t count, int32_t id)
{
    StatsHandleLock lock(stats);
    stats.stats()->total = count;
    stats.stats()->pending = count;
    stats.stats()->id = id;
}

void fileOpenError(const std::string& text)
{
    Logger::log(Logger::instance(), Logger::Error, 0, "File open error (%s)", text.c_str());
}

} // namespace

// Results are cached by profile id; the first call builds params from the profile and then applies
// the run options on top, and later calls return the cached value.
SessionParams WorkImp::sessionParamsFor(const QVProfile& profile)
{
    auto known = sessionParamsByProfile_.find(profile.getId());
    if (known != sessionParamsByProfile_.end())
        return known->second;
    SessionParams params;
    params.setFromProfile(profile);
    params.setFromRunOptions(runOptions_);
    sessionParamsByProfile_.emplace(profile.getId(), params);
    return params;
}

// Returns 3 when no pair is selected, 1 when a group directory cannot be created, 2 when a job or
// group report cannot be opened (fileError_ then holds the path), and 0 on success.
int WorkImp::createRunFiles()
{
    // The compare-pair ids to run, per group id.
    std::map<int32_t, std::set<int32_t>> selected;
    // The first member of each candidate is the compare pair, so this maps each group id to the
    // set of its selected pair ids.
    for (const Work::Candidate& candidate : candidates_)
        selected[candidate.first.getGroupId()].insert(candidate.first.getId());
    auto pairsToRun = [&selected](const QVGroup& group) -> int32_t {
        auto found = selected.find(group.getId());
        return found == selected.end() ? 0 : static_cast<int32_t>(found->second.size());
    };
    auto runs = [&selected](const QVGroup& group, const QVComparePair& pair) {
        auto found = selected.find(group.getId());
        return found != selected.end() && found->second.count(pair.getId()) != 0;
    };
    // The first pass counts pairs and running groups for the banners and stats: groups with 2, 0
    // and 3 selected pairs give a total of 5 and 2 groups to run.
    int32_t total = 0;
    int32_t groupsToRun = 0;
    for (auto g = job_.groupsBegin(); g != job_.groupsEnd(); ++g) {
        const int32_t count = pairsToRun(*g);
        total += count;
        groupsToRun += count > 0 ? 1 : 0;
    }
    // This return happens before any stats handle, directory or report is touched.
    if (total == 0)
        return 3;

    const std::string jobName = job_.getName();
    const uint32_t jobRunId = runId_.getRunId();
    jobInfo_.setStatsHandle(RunningJobStatsHandle(jobRunId, jobName));
    jobInfo_.setJob(job_);
    setPairCounts(jobInfo_.getStatsHandle(), total, job_.getId());

    // The level-3 part starts empty and is set to each group's directory name inside the loop;
    // jobReportLocation names the job report file jobName.rpt.
    Hierarchy oosLocation("oos", jobName, runId_, "", "", "", 0);
    Hierarchy oosXmlLocation("oosxml", jobName, runId_, "", "", "", 0);
    Hierarchy reportLocation("rpt", jobName, runId_, "", "", "", 0);
    Hierarchy jobReportLocation("rpt", jobName, runId_, "", jobName, "rpt", 0);

    // With OOS XML generation on, no directories are created and no reports are opened or written,
    // but report paths are still computed and stored.
    const bool xmlOnly = runOptions_.isGenerateOOSXML();
    Report& jobReport = jobInfo_.getReport();
    if (!xmlOnly) {
        // A failure here shows as the failure of the first group directory
        // or of the job report.
        oosLocation.createDirectories();
        oosXmlLocation.createDirectories();
        reportLocation.createDirectories();
        const std::string path = jobReportLocation.getFilePath();
        jobInfo_.setReportFileName(path);
        jobReport.setFileName(path);
        jobInfo_.setJobName(jobName);
        if (!jobReport.open()) {
            fileOpenError(jobReport.getLastError());
            fileError_ = path;
            return 2;
        }
    }

    // The override replaces the run profile only when it has a name.
    if (!overrideProfile_.getName().empty())
        profile_ = overrideProfile_;
    if (!xmlOnly) {
        jobReport.writeBanner();
        jobReport.writeProfile(profile_, runOptions_, deltaProcessingEnabled_, RWDateTime(RWDateTime::setNull));
        jobReport.writeRunOverrides(runOptions_);
        jobReport.printf("\n\n%s: %s (%d) Groups\n", "Job", jobName.c_str(), groupsToRun);
        jobReport.printf("\n\nPerforming %d comparisons ...\n", total);
    }
    // Rebuilt from the possibly overridden profile and stored under that profile's id, replacing
    // any cached entry, so pairs that name this same profile get exactly the run's params.
    sessionParams_ = SessionParams();
    sessionParams_.setFromProfile(profile_);
    sessionParams_.setFromRunOptions(runOptions_);
    sessionParamsByProfile_[profile_.getId()] = sessionParams_;

    // Shared by all groups of the job, so no two groups get the same directory name.
    std::set<std::string> groupLevels;
    uint32_t groupNum = 0;
    for (auto g = job_.groupsBegin(); g != job_.groupsEnd(); ++g) {
        const QVGroup& group = *g;
        const int32_t count = pairsToRun(group);
        if (count == 0)
            continue;
        // groupNum counts only groups that run: with groups A (no pairs), B and C, B gets 1 and C
        // gets 2; it becomes the RunID group number and the suffix for a clashing name.
        ++groupNum;
        const std::string groupName = group.getName();
        const std::string groupLevel = distinctName(groupName, groupNum, groupLevels);

        if (!xmlOnly) {
            // The first directory that cannot be created stops the run with code 1.
            for (Hierarchy* location : {&oosLocation, &oosXmlLocation, &reportLocation}) {
                location->setLevel3(groupLevel);
                if (!location->createDirectories()) {
                    fileOpenError(location->getLastError());
                    fileError_ = location->getDirectory();
                    return 1;
                }
            }
            // From here jobReportLocation points at the group report GR_<group name>.rpt inside
            // the group's directory; it is updated only when reports are written.
            jobReportLocation.setLevel3(groupLevel);
            jobReportLocation.setFileName("GR_" + groupName);
            jobReportLocation.setExtension("rpt");
        }

        GroupInfo groupInfo(jobRunId, groupNum, groupName, jobInfo_);
        groupInfo.setGroupId(group.getId());
        groupInfo.setGroup(group);
        const std::string groupReportPath = jobReportLocation.getFilePath();
        groupInfo.setReportFileName(groupReportPath);
        Report& groupReport = groupInfo.getReport();
        groupReport.setFileName(groupReportPath);
        if (!xmlOnly) {
            if (!groupReport.open()) {
                fileOpenError(groupReport.getLastError());
                fileError_ = groupReportPath;
                return 2;
            }
            groupReport.writeBanner();
            groupReport.printf("\n\n%s: %s (%d) Compare Pairs\n", "Group", groupName.c_str(), count);
            groupReport.printf("\n\nPerforming %d comparisons ...\n", count);
            jobReport.printf("\n%s: %s (%d) Compare Pairs\n", "Group", groupName.c_str(), count);
        }
        setPairCounts(groupInfo.getStatsHandle(), count, group.getId());
        groupInfos_.push_back(groupInfo);

        // A named run-level connection replaces the group's own connection for every pair.
        const QVConnection& source = srcConnection_.getName().empty() ? group.getSrcConnection() : srcConnection_;
        const QVConnection& target = targConnection_.getName().empty() ? group.getTargConnection() : targConnection_;
        // Pair file names only need to be distinct within a group, because each group writes into
        // its own directory.
        std::set<std::string> pairFileNames;
        uint32_t pairNum = 0;
        for (auto p = group.comparePairsBegin(); p != group.comparePairsEnd(); ++p) {
            // The pair is copied, so setting the run profile below changes only the work item's
            // copy.
            QVComparePair pair = *p;
            if (!runs(group, pair))
                continue;
            ++pairNum;
            const std::string pairName = pair.getName();
            // Here a clash is resolved with the pair id, not with the pair's position.
            const std::string fileName = distinctName(pairName, pair.getId(), pairFileNames);
            Hierarchy oosFile("oos", jobName, runId_, groupLevel, fileName, "oos", pair.getId());
            Hierarchy oosXmlFile("oosxml", jobName, runId_, groupLevel, fileName, "oosxml", pair.getId());
            Hierarchy reportFile("rpt", jobName, runId_, groupLevel, "CP_" + fileName, "rpt", pair.getId());

            SessionParams params;
            // A profile id of 0 marks a pair without its own profile; it then takes the run
            // profile and params.
            if (pair.getProfile().getId() != 0) {
                params = sessionParamsFor(pair.getProfile());
            } else {
                pair.setProfile(profile_);
                params = sessionParams_;
            }
            // pairNum counts running pairs within the group from 1, so the second running pair of
            // the first running group gets RunID(run, 1, 2).
            WorkItem item(pair, source, target, params, runOptions_, RunID(jobRunId, groupNum, pairNum), groupInfo,
                          jobInfo_);
            ComparePairInfo& info = item.getComparePairInfo();
            info.setReportFileName(reportFile.getFilePath());
            info.getReport().setFileName(reportFile.getFilePath());
            info.setOosFileName(oosFile.getFilePath());
            // The XML directory is always recorded; the XML file name is set only when the pair's
            // params ask for OOS XML.
            info.setOosXmlDirectory(oosXmlFile.getDirectory());
            if (params.isOosXml())
                info.setOosXmlFileName(oosXmlFile.getFileName());
            // Work items follow the job's group order and, within a group, its pair order.
            workItems_.push_back(item);
            if (!xmlOnly) {
                groupReport.printf("%20s: %s\n", "Compare pair", pairName.c_str());
                jobReport.printf("%20s: %s\n", "Compare pair", pairName.c_str());
            }
        }
        if (!xmlOnly) {
            groupReport.printf("\n\n");
            jobReport.printf("\n\n");
        }
    }
    if (!xmlOnly)
        jobReport.printf("\n\n");
    return 0;
}
