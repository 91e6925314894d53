/*
 * Two tables kept as data, each read by a small lookup: kEnscribeParams pairs a parameter id with
 * a setter that parses the value text into QVExpandDDLSettings, and kElementNames is indexed by
 * element kind. applyEnscribeParam runs the first entry whose id matches, and metaElementName
 * bounds-checks the kind before indexing.
 */
#include "app/korvessa2_0/service/meta/MetaListTables.h"

#include <iterator>

#include "app/korvessa2_0/defs/comparepair/QVExpandDDLSettings.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"

namespace {

using Setter = void (*)(QVExpandDDLSettings&, const std::string&);

// Position of the text among the words, or -1.
template <size_t N> int32_t choiceOf(const std::string& text, const char* const (&words)[N])
{
    // The comparison is exact, so "dash" gives 1 and "Dash" gives -1.
    for (size_t i = 0; i < N; ++i)
        if (text == words[i])
            return static_cast<int32_t>(i);
    return -1;
}

// A word's position is the value stored, so "alpha-index" sets 1.
const char* const kResolveDupWords[] = {"index", "alpha-index"};
const char* const kSeparatorWords[] = {"brackets", "dash", "underscore", "double-underscore", "none"};

struct EnscribeParam {
    int32_t name;
    Setter apply;
};

// Booleans are set true only by the exact text "true"; "TRUE" or "1" set false. Numbers go through
// RecordSteps::toInt.
const EnscribeParam kEnscribeParams[] = {
    {1102, [](QVExpandDDLSettings& s, const std::string& v) { s.setDictionary(v); }},
    {1103, [](QVExpandDDLSettings& s, const std::string& v) { s.setRecord(v); }},
    {1104, [](QVExpandDDLSettings& s, const std::string& v) { s.setIncludeRedefs(v == "true"); }},
    {1105,
     [](QVExpandDDLSettings& s, const std::string& v) {
         const int32_t how = choiceOf(v, kResolveDupWords);
         // An unknown word keeps the earlier setting, whereas a boolean entry always overwrites
         // it.
         if (how >= 0)
             s.setResolveDups(how);
     }},
    {1106, [](QVExpandDDLSettings& s, const std::string& v) { s.setResolveDupGroup(v == "true"); }},
    {1107, [](QVExpandDDLSettings& s, const std::string& v) { s.setExpandGroupArrays(v == "true"); }},
    {1108, [](QVExpandDDLSettings& s, const std::string& v) { s.setFixLongNames(v == "true"); }},
    {1109, [](QVExpandDDLSettings& s, const std::string& v) { s.setMaxColNameLen(RecordSteps::toInt(v)); }},
    {1110,
     [](QVExpandDDLSettings& s, const std::string& v) {
         const int32_t separator = choiceOf(v, kSeparatorWords);
         // For example, "none" sets 4.
         if (separator >= 0)
             s.setSeparator(separator);
     }},
    {1111, [](QVExpandDDLSettings& s, const std::string& v) { s.setZeroFill(RecordSteps::toInt(v)); }},
};

// Element kind (the index) to name-type id.
const int32_t kElementNames[] = {
    0, // not a kind
    101, // 1 primary key
    102, // 2 column
    103, // 3 datatype
    113, // 4 datatype number
    107, // 5 alternate key
    106, // 6 table type
    108, // 7 large-object flag
    109, // 8 precision
    110, // 9 scale
    111, // 10 timezone
    112, // 11 comparison format
};

} // namespace

void applyEnscribeParam(QVExpandDDLSettings& settings, int32_t name, const std::string& value)
{
    for (const EnscribeParam& param : kEnscribeParams)
        if (param.name == name) {
            // Only the first matching entry is applied.
            param.apply(settings, value);
            return;
        }
}

int32_t metaElementName(int32_t kind)
{
    // For example, kind 4 gives 113, while -1 or 12 give 0.
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(kElementNames)))
        return 0;
    return kElementNames[kind];
}
