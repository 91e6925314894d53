/*
 * Turns one side's Enscribe settings map into expand-DDL settings and renders them as the option
 * text of an agent request. The constructor pulls each known attribute from the map through small
 * helpers that leave a field alone when its attribute is absent. getExpandDDLOptions then writes
 * one word per setting, choosing each word from the field's value.
 */
#include "app/korvessa2_0/defs/comparepair/QVExpandDDLSettings.h"

#include <iterator>

#include "app/korvessa2_0/defs/repository/RecordSteps.h"

namespace {

using Info = QVComparePair::QVEnscribeInfo;

// The words of the duplicate-resolution and separator choices, by number.
const char* const kResolveDupWords[] = {"index", "alpha-index"};
// Position i here and in kSeparatorOptions name the same separator: "underscore" is read as 2 and
// written as USEUNDERSCORE.
const char* const kSeparatorWords[] = {"brackets", "dash", "underscore", "double-underscore", "none"};
const char* const kSeparatorOptions[] = {"USEBRACKETS ", "USEDASH ", "USEUNDERSCORE ", "USETWOUNDERSCORES ",
                                         "NOEXPANSION "};
static_assert(std::size(kSeparatorWords) == std::size(kSeparatorOptions), "one option per word");

// Points at the attribute's text inside the map, or is null when the map lacks the attribute.
const std::string* find(const Info& settings, QVComparePair::QVEnscribeInfoAttribute attribute)
{
    auto it = settings.find(attribute);
    return it == settings.end() ? nullptr : &it->second;
}

// Only the exact text "true" sets the field true; any other present text, such as "TRUE" or "1",
// sets it false, and an absent attribute leaves the default.
void readFlag(const Info& settings, QVComparePair::QVEnscribeInfoAttribute attribute, bool& field)
{
    if (const std::string* text = find(settings, attribute))
        field = *text == "true";
}

// Sets field to the position of the text among the words; other texts leave it.
template <size_t N>
void readChoice(const Info& settings, QVComparePair::QVEnscribeInfoAttribute attribute, const char* const (&words)[N],
                int32_t& field)
{
    const std::string* text = find(settings, attribute);
    if (!text)
        return;
    // The words all differ, so at most one matches: for kSeparatorWords "underscore" gives 2 and
    // "Underscore" matches nothing.
    for (size_t i = 0; i < N; ++i)
        if (*text == words[i])
            field = static_cast<int32_t>(i);
}

} // namespace

// fixLongNames_ starts true here, unlike in the default constructor, so a map without that
// attribute yields FIXLONGNAMES.
QVExpandDDLSettings::QVExpandDDLSettings(const Info& settings) : fixLongNames_(true)
{
    if (const std::string* text = find(settings, QVComparePair::EnscribeInfoDictionary))
        dictionary_ = *text;
    if (const std::string* text = find(settings, QVComparePair::EnscribeInfoRecord))
        record_ = *text;
    readFlag(settings, QVComparePair::EnscribeInfoExpandDDLRedefs, includeRedefs_);
    readFlag(settings, QVComparePair::EnscribeInfoExpandDDLExpandGroupArrays, expandGroupArrays_);
    readFlag(settings, QVComparePair::EnscribeInfoExpandDDLFixLongNames, fixLongNames_);
    if (const std::string* text = find(settings, QVComparePair::EnscribeInfoExpandDDLMaxColNameLen))
        maxColNameLen_ = RecordSteps::toInt(*text);
    if (const std::string* text = find(settings, QVComparePair::EnscribeInfoExpandDDLZeroFill))
        zeroFill_ = RecordSteps::toInt(*text);
    readChoice(settings, QVComparePair::EnscribeInfoExpandDDLResolveDupAppend, kResolveDupWords, resolveDups_);
    readFlag(settings, QVComparePair::EnscribeInfoExpandDDLResolveDupPrepend, resolveDupGroup_);
    readChoice(settings, QVComparePair::EnscribeInfoExpandDDLSeparator, kSeparatorWords, separator_);
}

std::string QVExpandDDLSettings::getExpandDDLOptions() const
{
    std::string options = "EXPANDDDL ";
    options += includeRedefs_ ? "INCLUDEREDEFS " : "OMITREDEFS ";
    // The map can only give 0 (index) or 1 (alpha-index); any other value, reachable through
    // setResolveDups, writes NORESOLVEDUPS.
    options += resolveDups_ == 1 ? "RESOLVEDUPALPHAINDEX " : resolveDups_ == 0 ? "RESOLVEDUPINDEX " : "NORESOLVEDUPS ";
    if (resolveDupGroup_)
        options += "RESOLVEDUPGROUP ";
    options += expandGroupArrays_ ? "EXPANDGROUPARRAYS " : "NOEXPANDGROUPARRAYS ";
    options += fixLongNames_ ? "FIXLONGNAMES " : "NOFIXLONGNAMES ";
    options += "MAXCOLNAMELEN " + std::to_string(maxColNameLen_) + " ";
    // A zero fill of 0 writes no ZEROFILL word at all.
    if (zeroFill_ != 0)
        options += "ZEROFILL " + std::to_string(zeroFill_) + " ";
    // A separator outside 0..4 adds no separator word; with an empty map the whole text is
    // "EXPANDDDL OMITREDEFS RESOLVEDUPINDEX RESOLVEDUPGROUP EXPANDGROUPARRAYS FIXLONGNAMES
    // MAXCOLNAMELEN 120 USEDASH ".
    if (separator_ >= 0 && separator_ < static_cast<int32_t>(std::size(kSeparatorOptions)))
        options += kSeparatorOptions[separator_];
    return options;
}
