/*
 * Builds every settings description once, from the constant tables in kDescribeTypes, as the gSOAP
 * structures that Describe sends, and hands the same structures to every later response. build
 * walks types, groups, subgroups and items in that order. makeItem turns each item spec into an
 * item whose range, default and allowed-value pointers lead into storage owned by one
 * DescribeTables, which is never freed. Items of the same setting share one DefaultSlot, so
 * copyDefaultProfile overwrites that default once for all of them. initDescribeTables runs build,
 * then the profile copy, then fixes settings 1801 to 1805, under a mutex and only on its first
 * call.
 */
#include "app/korvessa2_0/service/describe/DescribeSettings.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/korvessa2_0/defs/profile/DefaultProfile.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/service/describe/DescribeTableData.h"
#include "soapH.h"

namespace {

// Where one setting's default lives; items of the same setting (a profile
// setting and its run-option override) share it.
struct DefaultSlot {
    // Only the field that matches an item's type is ever pointed at; the other fields keep these
    // initial values.
    int integer = 0;
    bool boolean = false;
    // Holds 100 characters and a terminator; setDefault cuts longer text to fit.
    char text[101] = {};
};

// Everything the responses point into; built once, never freed. The generated
// serializers read an array as __ptr[0 .. __size-1], so every array the
// responses point at is a vector filled whole before its address is taken; the
// outer deques only keep those vectors (and single values) in place while more
// are added.
struct DescribeTables {
    // A deque keeps each slot at its address while more are appended, which matters because items
    // point straight at the slots.
    std::deque<DefaultSlot> slots;
    // Keyed by setting id; the first item of a setting creates its slot, and later items of that
    // setting reuse it.
    std::map<int, DefaultSlot*> slotOfSetting;
    // Each bounded item takes two entries, min then max, and points at both, so they must never
    // move.
    std::deque<int> limits;
    std::deque<qv__ArrayOfConfigItemPair> pairArrays;
    std::deque<std::vector<qv__ConfigItemPair>> pairs;
    std::deque<std::vector<qv__ConfigItem>> items;
    std::deque<std::vector<qv__ConfigSubGroup>> subGroups;
    std::deque<std::vector<qv__ConfigGroup>> groups;
    // Indexed by description type; each entry is a pointer and size into groups, copied into
    // responses as they are.
    qv__ArrayOfConfigGroup byType[5] = {};
    int nameOfType[5] = {};
};

bool isType(const DescribeItemSpec& item, const char* type)
{
    return strcmp(item.type, type) == 0;
}

void setDefault(DefaultSlot& slot, const char* type, const char* text)
{
    // strtol turns "500" into 500, and text without leading digits into 0; a boolean is true only
    // for the exact text "true".
    if (strcmp(type, "xsd:int") == 0)
        slot.integer = static_cast<int>(strtol(text, nullptr, 10));
    else if (strcmp(type, "xsd:boolean") == 0)
        slot.boolean = strcmp(text, "true") == 0;
    else
        snprintf(slot.text, sizeof slot.text, "%s", text);
}

qv__ConfigItem makeItem(DescribeTables& tables, const DescribeItemSpec& spec)
{
    qv__ConfigItem item;
    soap_default_qv__ConfigItem(nullptr, &item);
    item.name = static_cast<qv__ErrorCode>(spec.label);
    item.type = const_cast<char*>(spec.type);
    item.value = static_cast<qv__NameTypes>(spec.setting);
    // Only min is compared with kNoLimit; when min is bounded, max is stored too. For min 1 and
    // max 100000, both values are pushed and pointed at.
    if (spec.min != kNoLimit) {
        tables.limits.push_back(spec.min);
        item.min_intval = &tables.limits.back();
        tables.limits.push_back(spec.max);
        item.max_intval = &tables.limits.back();
    }
    // operator[] inserts a null pointer for a setting not seen before, so a null here marks the
    // setting's first item, whose built-in default fills the new slot.
    DefaultSlot*& slot = tables.slotOfSetting[spec.setting];
    if (!slot) {
        tables.slots.emplace_back();
        slot = &tables.slots.back();
        setDefault(*slot, spec.type, spec.builtInDefault);
    }
    // "qv:Enumeration" and any other type fall through to the enumeration default, which reads the
    // same text field as a string item.
    if (isType(spec, "xsd:int"))
        item.default_integer_value = &slot->integer;
    else if (isType(spec, "xsd:boolean"))
        item.default_boolean_value = &slot->boolean;
    else if (isType(spec, "xsd:string"))
        item.default_string_value = slot->text;
    else
        item.default_enumeration_value = slot->text;
    // The pair vector is filled completely before data() is taken, so the array seen by the
    // serializer has all spec.pairCount entries.
    if (spec.pairs) {
        tables.pairs.emplace_back();
        for (int i = 0; i < spec.pairCount; ++i) {
            qv__ConfigItemPair pair;
            pair.name = static_cast<qv__ErrorCode>(spec.pairs[i].label);
            pair.value = const_cast<char*>(spec.pairs[i].value);
            tables.pairs.back().push_back(pair);
        }
        qv__ArrayOfConfigItemPair array;
        array.__ptr = tables.pairs.back().data();
        array.__size = spec.pairCount;
        tables.pairArrays.push_back(array);
        item.enumeration_values = &tables.pairArrays.back();
    }
    return item;
}

void build(DescribeTables& tables)
{
    // Items are built before their subgroup, and subgroups before their group, because each parent
    // records data() of a vector that must already be full.
    for (int type = 0; type < 5; ++type) {
        const DescribeTypeSpec& typeSpec = kDescribeTypes[type];
        tables.nameOfType[type] = typeSpec.name;
        tables.groups.emplace_back();
        for (int g = 0; g < typeSpec.groupCount; ++g) {
            const DescribeGroupSpec& groupSpec = typeSpec.groups[g];
            tables.subGroups.emplace_back();
            for (int s = 0; s < groupSpec.subGroupCount; ++s) {
                const DescribeSubGroupSpec& subSpec = groupSpec.subGroups[s];
                tables.items.emplace_back();
                for (int i = 0; i < subSpec.itemCount; ++i)
                    tables.items.back().push_back(makeItem(tables, subSpec.items[i]));
                qv__ConfigSubGroup sub;
                sub.name = static_cast<qv__ErrorCode>(subSpec.label);
                sub.configItems.__ptr = tables.items.back().data();
                sub.configItems.__size = subSpec.itemCount;
                tables.subGroups.back().push_back(sub);
            }
            qv__ConfigGroup group;
            group.name = static_cast<qv__ErrorCode>(groupSpec.label);
            group.subGroups.__ptr = tables.subGroups.back().data();
            group.subGroups.__size = groupSpec.subGroupCount;
            tables.groups.back().push_back(group);
        }
        // The vector of the type's groups is complete here, so its address and the spec's
        // groupCount are safe to publish.
        tables.byType[type].__ptr = tables.groups.back().data();
        tables.byType[type].__size = typeSpec.groupCount;
    }
}

// The default profile's values become the defaults of the items that show
// them; attributes without an item are skipped.
void copyDefaultProfile(DescribeTables& tables)
{
    // Without a default profile, every item keeps its built-in default.
    const QVProfile* profile = DefaultProfile::get();
    if (!profile)
        return;
    for (const auto& entry : *profile) {
        int setting = QVProfile::fromAttribute(entry.first);
        auto slot = tables.slotOfSetting.find(setting);
        // Settings 1801 and above are skipped here and given fixed defaults by initDescribeTables
        // instead.
        if (slot == tables.slotOfSetting.end() || setting >= 1801)
            continue;
        std::string text = entry.second.getValue();
        // The item's own type decides how the text is read.
        for (int type = 0; type < 5; ++type) {
            const DescribeTypeSpec& spec = kDescribeTypes[type];
            for (int g = 0; g < spec.groupCount; ++g)
                for (int s = 0; s < spec.groups[g].subGroupCount; ++s)
                    for (int i = 0; i < spec.groups[g].subGroups[s].itemCount; ++i) {
                        const DescribeItemSpec& item = spec.groups[g].subGroups[s].items[i];
                        // Every matching item writes its own type's field of the shared slot;
                        // setting 1303 appears in types 0 and 4, both as xsd:int, so the same
                        // integer is written twice.
                        if (item.setting == setting)
                            setDefault(*slot->second, item.type, text.c_str());
                    }
        }
    }
}

DescribeTables* tables()
{
    // Allocated on first use and never deleted, so the pointers held by responses stay valid for
    // the life of the process.
    static DescribeTables* instance = new DescribeTables();
    return instance;
}

} // namespace

void initDescribeTables()
{
    // Never destroyed, so it stays usable even for calls made while static objects are being torn
    // down.
    static std::mutex* mutex = new std::mutex();
    static bool initialised = false;
    // The flag is read under the lock, so concurrent first callers wait until the build is
    // complete, and later callers return at once.
    std::lock_guard<std::mutex> lock(*mutex);
    if (initialised)
        return;
    build(*tables());
    copyDefaultProfile(*tables());
    // Runs after the profile copy so these five keep fixed values. All five appear in type 4's
    // items, so each lookup finds an existing slot: 1805 gets the integer 0, and the others get
    // false.
    for (int setting : {1801, 1802, 1803, 1804, 1805})
        setDefault(*tables()->slotOfSetting[setting], setting == 1805 ? "xsd:int" : "xsd:boolean",
                   setting == 1805 ? "0" : "false");
    initialised = true;
}

void describeSettings(struct soap*, int type, qv__DescribeResponse& response)
{
    // The tables are built even when the type turns out to be invalid.
    initDescribeTables();
    if (type < 0 || type > 4)
        return;
    response.name = static_cast<qv__ErrorCode>(tables()->nameOfType[type]);
    // Only the pointer and size are copied, so all responses share one set of tables.
    response.groups = tables()->byType[type];
}
