/*
 * Derives one side's sort settings from the session parameters: the same memory and thread values
 * for both sides, and that side's own temporary-directory list split at semicolons.
 */
#include "app/korvessa2_0/compare/NSortSideSettings.h"

#include "app/korvessa2_0/settings/SessionParams.h"

std::vector<std::string> splitTempDirectories(const std::string& setting)
{
    std::vector<std::string> pieces;
    size_t begin = 0;
    // For "a;;b;" this gives "a", "", "b": the loop ends once begin moves past the last separator.
    while (begin < setting.size()) {
        size_t end = setting.find(';', begin);
        if (end == std::string::npos)
            end = setting.size();
        pieces.push_back(setting.substr(begin, end - begin));
        begin = end + 1;
    }
    return pieces;
}

NSortSideSettings NSortSideSettings::make(const SessionParams& params, int side)
{
    NSortSideSettings settings;
    settings.memory = params.getSortMemory();
    settings.threads = params.getSortThreads();
    settings.directories =
        splitTempDirectories(side == 0 ? params.getSourceTempDirectory() : params.getTargetTempDirectory());
    return settings;
}
