// The error-code and name-type tables against the service's published tables:
// counts, numbering rules, families, and names, formats and parameter kinds of
// individual codes.

#include "app/korvessa2_0/soap/ErrorCodeTable.h"
#include "app/korvessa2_0/soap/NameTypeTable.h"
#include "soapH.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Compares the first prefix.size() characters of s. A shorter s compares its whole text against
// prefix, so it never matches.
bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Walks the entries expecting consecutive codes and jumps from 140 to 143. Codes 1 to 232 minus
// three nameless codes gives 229 entries, so the walk ends at 233.
TEST(ErrorCodeTable, CodesOneTo232WithoutTheThreeNameless)
{
    ASSERT_EQ(errorCodeEntryCount(), 229u);
    int expected = 1;
    for (std::size_t i = 0; i < errorCodeEntryCount(); ++i) {
        if (expected == 140)
            expected = 143;
        EXPECT_EQ(errorCodeEntries()[i].code, expected);
        ++expected;
    }
    EXPECT_EQ(expected, 233);
    // Zero, the gap codes, negative codes and codes past the end all return null.
    for (int code : {0, 140, 141, 142, 233, -1, 234})
        EXPECT_EQ(findErrorCodeEntry(code), nullptr) << code;
}

// Entries are split by name prefix, and isPhrase must match the "Phrase" prefix exactly. 85 + 137
// + 7 = 229, so every entry is counted once.
TEST(ErrorCodeTable, FamiliesOfNames)
{
    std::vector<int> errors, phrases, others;
    for (std::size_t i = 0; i < errorCodeEntryCount(); ++i) {
        const ErrorCodeEntry& e = errorCodeEntries()[i];
        std::string name = e.name;
        if (startsWith(name, "Err"))
            errors.push_back(e.code);
        else if (startsWith(name, "Phrase"))
            phrases.push_back(e.code);
        else
            others.push_back(e.code);
        EXPECT_EQ(e.isPhrase, startsWith(name, "Phrase")) << name;
    }
    EXPECT_EQ(errors.size(), 85u);
    EXPECT_EQ(phrases.size(), 137u);
    EXPECT_EQ(others, (std::vector<int>{31, 33, 158, 170, 171, 172, 176}));
    EXPECT_EQ(findErrorCodeEntry(31)->name, std::string("InternalError"));
    EXPECT_EQ(findErrorCodeEntry(176)->name, std::string("CannotAddAnotherJob"));
}

TEST(ErrorCodeTable, NamesOfSelectedCodes)
{
    const std::map<int, std::string> names = {
        {1, "ErrStillReferenced"},
        {5, "ErrMissingSoapHeader"},
        {7, "ErrBadPassword"},
        {23, "ErrUnhandledKorvException"},
        {29, "ErrTest1"},
        {34, "PhraseProfileGeneral"},
        {139, "PhraseUserPrefsHomeGeneralFavoriteJobsRange"},
        {143, "PhraseRunOptions"},
        {158, "DuplicatePartitionNames"},
        {164, "ErrBadMetaSessionHandle"},
        {212, "ErrDeltaProcessingSortServer"},
        {214, "PhraseProfileSortingRetryInterval"},
        {231, "ErrAgentVersion"},
        {232, "ErrRunJobModifyFailed"},
    };
    for (const auto& n : names)
        EXPECT_EQ(findErrorCodeEntry(n.first)->name, n.second) << n.first;
}

// Formats are compared character for character, including the two trailing spaces of 179.
TEST(ErrorCodeTable, MessageFormatsOfSelectedCodes)
{
    const std::map<int, std::string> formats = {
        {1, "%s '%s' still referenced, you cannot delete it."},
        {5, "SOAP HEADER missing"},
        {6, "%s must be %d"},
        {30, "Error from persistence database (%d: %s)"},
        {31, "Internal error."},
        {171, "RunId (%I32d, %I32d, %I32d) does not exist."},
        {176, "Job cannot be run. Check server config parameters server.max_concurrent_jobs and "
              "server.max_concurrent_comparision_threads."},
        {179, "%s name cannot be more than %d characters '%s'  "},
        {218, "%s column '%s': Agent does not support a comparison format %sfor datatype '%s'."},
        {232, "Internal Error: RunJobModify failed with: %s"},
    };
    for (const auto& f : formats)
        EXPECT_EQ(findErrorCodeEntry(f.first)->messageFormat, f.second) << f.first;
    // Phrase labels that are published.
    const std::map<int, std::string> labels = {
        {34, "General"}, {42, "Sort Data Using"}, {152, "false"}, {153, "true"}, {159, "10"}, {163, "200"}};
    for (const auto& l : labels)
        EXPECT_EQ(findErrorCodeEntry(l.first)->messageFormat, l.second) << l.first;
}

// Except for the test fault, the parameters of a code are the conversions of
// its message format, in order: "%s" a string, "%d" and "%I32d" a 32-bit int.
TEST(ErrorCodeTable, ParametersFollowTheMessageFormat)
{
    // Matches only %s, %d and %I32d. Code 29 uses other conversions and is skipped.
    const std::regex conversion("%(I32)?[ds]");
    for (std::size_t i = 0; i < errorCodeEntryCount(); ++i) {
        const ErrorCodeEntry& e = errorCodeEntries()[i];
        if (e.code == 29)
            continue;
        std::string format = e.messageFormat;
        std::vector<std::string> expected;
        for (auto it = std::sregex_iterator(format.begin(), format.end(), conversion); it != std::sregex_iterator();
             ++it)
            expected.push_back(it->str());
        // Phrase entries must have no conversions, which also forces their paramCount to 0 below.
        if (e.isPhrase) {
            EXPECT_TRUE(expected.empty()) << e.code;
        }
        // ASSERT ends the test on a count mismatch, so expected[p] is always in range in the loop.
        ASSERT_EQ(e.paramCount, static_cast<int>(expected.size())) << e.code;
        for (int p = 0; p < e.paramCount; ++p) {
            EXPECT_EQ(e.params[p].flags, 0) << e.code;
            EXPECT_EQ(e.params[p].format, expected[p]) << e.code;
            EXPECT_EQ(e.params[p].type, expected[p] == "%s" ? kParamString : kParamInt32) << e.code;
        }
    }
    EXPECT_EQ(findErrorCodeEntry(171)->paramCount, 3);
    EXPECT_EQ(findErrorCodeEntry(5)->paramCount, 0);
}

// Each tuple holds parameter type, flags and format. Only the star forms %*s, %.*s and %*.*s carry
// nonzero flags.
TEST(ErrorCodeTable, TestFaultHasOneParameterOfEveryKind)
{
    const ErrorCodeEntry* e = findErrorCodeEntry(29);
    ASSERT_EQ(e->paramCount, 18);
    const std::vector<std::tuple<int, int, std::string>> expected = {
        {2, 0, "%I64X"},   {2, 0, "%I64u"}, {3, 0, "%I32d"}, {4, 0, "%I32u"}, {5, 0, "%hd"},  {6, 0, "%hu"},
        {7, 0, "%ud"},     {8, 0, "%uu"},   {9, 0, "%s"},    {9, 2, "%.*s"},  {9, 1, "%*s"},  {9, 3, "%*.*s"},
        {9, 0, "%10.10s"}, {10, 0, "%p"},   {11, 0, "%e"},   {12, 0, "%e"},   {13, 0, "%Id"}, {14, 0, "%IX"},
    };
    for (int p = 0; p < 18; ++p) {
        EXPECT_EQ(e->params[p].type, std::get<0>(expected[p])) << p;
        EXPECT_EQ(e->params[p].flags, std::get<1>(expected[p])) << p;
        EXPECT_EQ(e->params[p].format, std::get<2>(expected[p])) << p;
    }
}

// Each named code has an element type of the same name in the description.
TEST(ErrorCodeTable, ErrorElementTypesExist)
{
    // gSOAP generates a positive SOAP_TYPE_ constant for each type; an element missing from the
    // description would stop this from compiling.
    EXPECT_GT(SOAP_TYPE_qv__ErrStillReferenced, 0);
    EXPECT_GT(SOAP_TYPE_qv__InternalError, 0);
    EXPECT_GT(SOAP_TYPE_qv__PhraseProfileGeneral, 0);
    EXPECT_GT(SOAP_TYPE_qv__PhraseUserPrefsHomeGeneralFavoriteJobsRange, 0);
    EXPECT_GT(SOAP_TYPE_qv__PhraseRunOptions, 0);
    EXPECT_GT(SOAP_TYPE_qv__ErrRunJobModifyFailed, 0);
}

// Blocks are keyed by id / 100, and each listed block gives its first id, last id and entry count.
TEST(NameTypeTable, CountAndBlocks)
{
    ASSERT_EQ(nameTypeEntryCount(), 279u);
    // block start -> (first id, last id, count), the last block of each hundred
    // running without gaps except for 1707.
    const std::vector<std::tuple<int, int, int>> blocks = {
        {0, 7, 8},        {101, 113, 13},   {201, 207, 7},   {301, 307, 7},   {401, 403, 3},
        {501, 502, 2},    {601, 606, 6},    {701, 712, 12},  {801, 802, 2},   {901, 907, 7},
        {1001, 1010, 10}, {1101, 1111, 11}, {1201, 1204, 4}, {1301, 1303, 3}, {1401, 1458, 58},
        {1501, 1515, 15}, {1601, 1696, 96}, {1701, 1710, 9}, {1801, 1806, 6},
    };
    std::map<int, int> perBlock;
    int previous = -1;
    for (std::size_t i = 0; i < nameTypeEntryCount(); ++i) {
        const NameTypeEntry& e = nameTypeEntries()[i];
        EXPECT_GT(e.id, previous);
        previous = e.id;
        EXPECT_TRUE(startsWith(e.name, "qvNameType")) << e.name;
        // Counting per hundred gives 9 for the 1700 block because 1707 is absent from 1701 to
        // 1710.
        ++perBlock[e.id / 100];
    }
    for (const auto& b : blocks) {
        int first = std::get<0>(b), last = std::get<1>(b);
        EXPECT_NE(findNameTypeEntry(first), nullptr) << first;
        EXPECT_NE(findNameTypeEntry(last), nullptr) << last;
        // The id after last must be absent, which pins where each block ends.
        EXPECT_EQ(findNameTypeEntry(last + 1), nullptr) << last + 1;
        EXPECT_EQ(perBlock[first / 100], std::get<2>(b)) << first;
    }
    EXPECT_EQ(findNameTypeEntry(1707), nullptr);
    // Ids are checked as strictly rising, so previous ends as the largest id, which must equal
    // kNameTypeMax.
    EXPECT_EQ(previous, kNameTypeMax);
}

TEST(NameTypeTable, NamesOfSelectedIdentifiers)
{
    const std::map<int, std::string> names = {
        {0, "NotUsed"},
        {1, "ConnectionUsername"},
        {7, "ConnectionInstanceName"},
        {104, "TableInfoSchemaName"},
        {113, "MetaDatatypeNumber"},
        {601, "KorvAgtRHSBufSize"},
        {712, "NSKCOOSTargProcessName"},
        {907, "MemoryRetryInterval"},
        {1010, "PersistMOOSQueue"},
        {1111, "EnscribeInfoExpandDDLZeroFill"},
        {1204, "PartitionEndKeyFormatHex"},
        {1303, "ProfileGeneralMaxParallelCompares"},
        {1405, "JobDetailsKorvAgtRHSBufSize"},
        {1458, "JobDetailsMemoryRetryInterval"},
        {1515, "GroupDetailsGroupId"},
        {1644, "CPDetailsSrcEnscribeInfoExpandDDLResolveDup"},
        {1681, "CPDetailsStatsNumRowsOOS"},
        {1696, "CPDetailsMemoryRetryInterval"},
        {1706, "UserPreferenceGeneralDisplayFinishedJobsRange"},
        {1708, "UserPreferenceGeneralFinishedJobsView"},
        {1710, "UserPreferenceGeneralShowCharts"},
        {1806, "RunOptionsProfileOverride"},
    };
    for (const auto& n : names) {
        const NameTypeEntry* e = findNameTypeEntry(n.first);
        ASSERT_NE(e, nullptr) << n.first;
        EXPECT_EQ(e->name, "qvNameType" + n.second);
    }
}

} // namespace
