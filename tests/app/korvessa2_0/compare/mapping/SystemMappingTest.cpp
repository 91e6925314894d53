// The column mapping over descriptions and catalogues built in memory: the
// name lookup, the index order, and the pairing rules as one table.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MappingFixtures.h"
#include "app/korvessa2_0/compare/mapping/IndexCompare.h"
#include "app/korvessa2_0/compare/mapping/RemoteColumnMap.h"
#include "app/korvessa2_0/compare/mapping/SystemMapping.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"

namespace {

using Names = std::vector<std::string>;

Names pairNames(const SystemMapping::ColumnPairs& pairs)
{
    Names names;
    for (const auto& p : pairs)
        names.push_back(p.first.getName() + "=" + p.second.getName());
    return names;
}

Names columnNames(const SystemMapping::Columns& columns)
{
    Names names;
    for (const auto& c : columns)
        names.push_back(c.getName());
    return names;
}

// Walks the map in its own iteration order and collects column names, so a test can check both key
// order and the order among columns sharing a key.
Names mapOrder(RemoteColumnMap& map)
{
    Names names;
    for (auto it = map.begin(); it != map.end(); ++it)
        names.push_back(it->second.getName());
    return names;
}

} // namespace

TEST(RemoteColumnMap, UpperCasesAsciiOnlyAndKeepsInsertionOrderUnderOneKey)
{
    // Only ASCII letters are upper-cased; punctuation and digits are kept as they are.
    EXPECT_EQ(RemoteColumnMap::upperCase("ab_Z9-\xc3\xa9"), "AB_Z9-\xc3\xa9") << "bytes above 127 are kept";
    MetaTableDescription d =
        describe({Col("b", "CHAR", "string"), Col("\xc3\xa9", "CHAR", "string"), Col("B", "CHAR", "string"),
                  Col("a", "CHAR", "string"), Col("untyped", "", "string"), Col("noformat", "CHAR")});
    RemoteColumnMap map;
    // With the second argument false, untyped and noformat are dropped. The keys sort by bytes: A,
    // then B holding b and B in insertion order, then the key whose bytes are above 127, giving a,
    // b, B, then the last column.
    map.add(d.getColumns(), false, nullptr);
    EXPECT_EQ(mapOrder(map), (Names{"a", "b", "B", "\xc3\xa9"}))
        << "byte order of the keys, insertion order among equal keys; no datatype or no format: left out";

    RemoteColumnMap all;
    // With the second argument true, a column needs only a datatype: noformat is kept, untyped is
    // still dropped.
    all.add(d.getColumns(), true, nullptr);
    EXPECT_EQ(all.find("noformat", true)->second.getName(), "noformat") << "names only: no format is needed";
    EXPECT_TRUE(all.find("untyped", false) == all.end()) << "a datatype is always needed";
}

TEST(RemoteColumnMap, FindPrefersTheExactNameThenTheSmallestPosition)
{
    // NAME (position 1) and Name (position 3) share the key NAME, so find must choose between
    // them.
    MetaTableDescription d = describe({Col("x", "CHAR", "string"), Col("NAME", "CHAR", "string"),
                                       Col("y", "CHAR", "string"), Col("Name", "CHAR", "string")});
    RemoteColumnMap map;
    map.add(d.getColumns(), false, nullptr);
    struct Case {
        const char* name;
        bool exactOnly;
        const char* found; // null: end()
        int position;
    } cases[] = {
        {"Name", false, "Name", 3}, {"name", false, "NAME", 1},   {"name", true, nullptr, -1},
        {"NAME", true, "NAME", 1},  {"nope", false, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.exactOnly ? " exact" : ""));
        RemoteColumnMap::iterator hit = map.find(c.name, c.exactOnly);
        if (c.found == nullptr) {
            EXPECT_TRUE(hit == map.end());
            continue;
        }
        ASSERT_FALSE(hit == map.end());
        EXPECT_EQ(hit->second.getName(), c.found);
        EXPECT_EQ(hit->second.getPosition(), c.position);
    }
}

TEST(RemoteColumnMap, ConnectionMappingReplacesTheAgentsFormat)
{
    QVConnection connection;
    // The connection maps CHAR to StringEn; add applies it whatever the agent reported.
    connection.setDatatypeFormat("CHAR", QVFormat(QVFormat::StringEn, false, false, false));
    MetaTableDescription d = describe({Col("a", "CHAR", "string"), Col("b", "CHAR"), Col("c", "NUMBER", "number")});
    RemoteColumnMap map;
    map.add(d.getColumns(), false, &connection);
    EXPECT_EQ(map.find("a", true)->second.getFormat(), QVFormat::StringEn);
    // b has no format from the agent, so without the connection it would be dropped; the mapped
    // format lets it into the map.
    EXPECT_EQ(map.find("b", true)->second.getFormat(), QVFormat::StringEn) << "a mapped datatype takes part";
    // NUMBER is not mapped by the connection, so the agent's format is kept.
    EXPECT_EQ(map.find("c", true)->second.getFormat(), QVFormat::Number);
}

TEST(IndexCompare, PrimaryKeysFirstThenFewerElementsAndAStrictOrder)
{
    // The indexes are i[0] pk2 (A, B), i[1] pk1 (A), i[2] u1 (A) and i[3] u3 (A, B, C).
    MetaTableDescription d = describe(
        {}, {{"pk2", "pk", {"A", "B"}}, {"pk1", "pk", {"A"}}, {"u1", "uk", {"A"}}, {"u3", "uk", {"A", "B", "C"}}});
    const auto& i = d.getIndices();
    IndexCompare before;
    EXPECT_TRUE(before(i[0], i[2])) << "a primary key before a shorter index";
    EXPECT_FALSE(before(i[2], i[0]));
    EXPECT_TRUE(before(i[2], i[3])) << "fewer columns first";
    EXPECT_TRUE(before(i[1], i[0])) << "two primary keys order by size";
    // The comparator must be false for equal arguments to be a strict weak ordering, as sorting
    // requires.
    for (const auto& index : i)
        EXPECT_FALSE(before(index, index)) << index.getName() << " is not before itself";
    MetaResultObject empty("empty");
    EXPECT_FALSE(before(empty, empty)) << "an index without elements is read safely";
}

namespace {

// Inputs and expected results of one mapping case; every expected list defaults to empty, so a
// case only sets what it expects to be filled.
struct MappingCase {
    const char* what = "";
    std::vector<Col> src, targ;
    std::vector<Idx> srcIndexes, targIndexes;
    bool colsMapped = true;
    // Keys are not mapped unless a case asks for it, so most cases check only columns.
    bool keysMapped = false;
    std::string srcCatalog, targCatalog;
    std::string srcAltKey;
    bool srcCatalogueEmpty = false;
    bool stringsSystemMapped = true;
    Names userOmitted;
    Names userKeys;
    // Expected.
    Names pairs, keys, srcOmitted, targOmitted;
    std::string srcPkey, targPkey;
};

std::vector<MappingCase> mappingCases()
{
    std::vector<MappingCase> cases;
    // The returned reference points into the vector, and emplace_back may reallocate, so each
    // block below finishes with its case before the next add.
    auto add = [&cases](const char* what) -> MappingCase& {
        cases.emplace_back();
        cases.back().what = what;
        return cases.back();
    };
    {
        // Source name has no exact partner, so it takes NAME at position 1; Name finds its exact
        // partner at position 3; X and Y are left over.
        MappingCase& c = add("exact name first, else the target column of the smallest position");
        c.src = {Col("name", "CHAR", "string"), Col("Name", "CHAR", "string")};
        c.targ = {Col("X", "CHAR", "string"), Col("NAME", "CHAR", "string"), Col("Y", "CHAR", "string"),
                  Col("Name", "CHAR", "string")};
        c.pairs = {"name=NAME", "Name=Name"};
        c.targOmitted = {"X", "Y"};
    }
    {
        // Both source names share the key CODE and are matched in map order: code comes first and
        // takes the only target CODE, so the source CODE, though an exact match, finds it already
        // used.
        MappingCase& c = add("code before CODE in map order takes CODE");
        c.src = {Col("code", "CHAR", "string"), Col("CODE", "CHAR", "string")};
        c.targ = {Col("CODE", "CHAR", "string")};
        c.pairs = {"code=CODE"};
        c.srcOmitted = {"CODE"};
    }
    {
        MappingCase& c = add("CODE before code in map order takes CODE");
        c.src = {Col("CODE", "CHAR", "string"), Col("code", "CHAR", "string")};
        c.targ = {Col("CODE", "CHAR", "string")};
        c.pairs = {"CODE=CODE"};
        c.srcOmitted = {"code"};
    }
    {
        MappingCase& c = add("Enscribe source: '-' becomes '_'");
        // The catalog name is given as "Enscribe..." on the source side only, so source names are
        // looked up with '-' turned into '_'.
        c.srcCatalog = "Enscribe...";
        c.src = {Col("ORDER-ID", "CHAR", "string")};
        c.targ = {Col("ORDER_ID", "CHAR", "string")};
        c.pairs = {"ORDER-ID=ORDER_ID"};
    }
    {
        MappingCase& c = add("Enscribe target: '_' becomes '-'");
        c.targCatalog = "Enscribe...";
        c.src = {Col("ORDER_ID", "CHAR", "string")};
        c.targ = {Col("ORDER-ID", "CHAR", "string")};
        c.pairs = {"ORDER_ID=ORDER-ID"};
    }
    {
        MappingCase& c = add("both Enscribe: names unchanged");
        // With both sides Enscribe neither name is changed, so ORDER-ID and ORDER_ID stay apart
        // and both are omitted.
        c.srcCatalog = c.targCatalog = "Enscribe...";
        c.src = {Col("ORDER-ID", "CHAR", "string")};
        c.targ = {Col("ORDER_ID", "CHAR", "string")};
        c.srcOmitted = {"ORDER-ID"};
        c.targOmitted = {"ORDER_ID"};
    }
    {
        MappingCase& c = add("neither Enscribe: names unchanged");
        c.src = {Col("ORDER-ID", "CHAR", "string")};
        c.targ = {Col("ORDER_ID", "CHAR", "string")};
        c.srcOmitted = {"ORDER-ID"};
        c.targOmitted = {"ORDER_ID"};
    }
    {
        // Column mapping is off, so only keys are checked: a plain unique key only matches the
        // same column order, here (A, B) against (B, A).
        MappingCase& c = add("ordered (A, B) and (B, A) do not match");
        c.keysMapped = true;
        c.colsMapped = false;
        c.src = {Col("A", "NUMBER", "number"), Col("B", "NUMBER", "number")};
        c.targ = c.src;
        c.srcIndexes = {{"S_AB", "uk", {"A", "B"}}};
        c.targIndexes = {{"T_BA", "uk", {"B", "A"}}};
    }
    {
        MappingCase& c = add("unique_no_fixed_order (B, A) matches a primary key (A, B)");
        c.keysMapped = true;
        c.colsMapped = false;
        c.src = {Col("A", "NUMBER", "number"), Col("B", "NUMBER", "number")};
        c.targ = {Col("a", "NUMBER", "number"), Col("b", "NUMBER", "number")};
        c.srcIndexes = {{"S_BA", "unique_no_fixed_order", {"B", "A"}}};
        c.targIndexes = {{"T_PK", "pk", {"a", "b"}}};
        // Key pairs follow the source index order B, A, matched to b and a case-insensitively.
        c.keys = {"B=b", "A=a"};
        c.srcPkey = "S_BA";
        c.targPkey = "T_PK";
    }
    {
        // Sorted, the source gives S_PK, then the one-column S_X and S_Y, then S_AXY; the target
        // gives T_PK, T_Y, T_X, T_AXY. S_PK holds B, which no target index has, so it fails; S_X
        // then meets T_X. X is the key and leaves the column pairs, so A and Y pair, and B and C
        // are omitted.
        MappingCase& c = add("primary keys first, then fewer columns, source-major");
        c.keysMapped = true;
        c.src = {Col("A", "NUMBER", "number"), Col("B", "NUMBER", "number"), Col("X", "NUMBER", "number"),
                 Col("Y", "NUMBER", "number")};
        c.targ = {Col("A", "NUMBER", "number"), Col("C", "NUMBER", "number"), Col("X", "NUMBER", "number"),
                  Col("Y", "NUMBER", "number")};
        // The source's primary key fails against the target's; of the one-column
        // indexes the first source index takes its first match.
        c.srcIndexes = {
            {"S_AXY", "uk", {"A", "X", "Y"}}, {"S_X", "uk", {"X"}}, {"S_PK", "pk", {"A", "B"}}, {"S_Y", "uk", {"Y"}}};
        c.targIndexes = {
            {"T_Y", "uk", {"Y"}}, {"T_PK", "pk", {"A", "C"}}, {"T_X", "uk", {"X"}}, {"T_AXY", "uk", {"A", "X", "Y"}}};
        c.keys = {"X=X"};
        c.srcPkey = "S_X";
        c.targPkey = "T_X";
        c.pairs = {"A=A", "Y=Y"};
        c.srcOmitted = {"B"};
        c.targOmitted = {"C"};
    }
    {
        // S_X is listed first, but the primary keys sort to the front and match each other, so A
        // is the key.
        MappingCase& c = add("matching primary keys win over everything");
        c.keysMapped = true;
        c.colsMapped = false;
        c.src = {Col("A", "NUMBER", "number"), Col("X", "NUMBER", "number")};
        c.targ = c.src;
        c.srcIndexes = {{"S_X", "uk", {"X"}}, {"S_PK", "pk", {"A"}}};
        c.targIndexes = {{"T_X", "uk", {"X"}}, {"T_PK", "pk", {"A"}}};
        c.keys = {"A=A"};
        c.srcPkey = "S_PK";
        c.targPkey = "T_PK";
    }
    {
        // On an Enscribe source with an alternate key only that index is tried, so B pairs through
        // T_B although both primary keys would match.
        MappingCase& c = add("an Enscribe alternate key keeps only that index");
        c.keysMapped = true;
        c.colsMapped = false;
        c.srcCatalog = "Enscribe...";
        c.srcAltKey = "ALTK1";
        c.src = {Col("A", "NUMBER", "number"), Col("B", "NUMBER", "number")};
        c.targ = c.src;
        c.srcIndexes = {{"S_PK", "pk", {"A"}}, {"ALTK1", "uk", {"B"}}};
        c.targIndexes = {{"T_PK", "pk", {"A"}}, {"T_B", "uk", {"B"}}};
        c.keys = {"B=B"};
        c.srcPkey = "ALTK1";
        c.targPkey = "T_B";
    }
    {
        // The same alternate key on a source with no Enscribe catalog is not used, and the primary
        // keys match as usual.
        MappingCase& c = add("an alternate key of an SQL source is ignored");
        c.keysMapped = true;
        c.colsMapped = false;
        c.srcAltKey = "ALTK1";
        c.src = {Col("A", "NUMBER", "number"), Col("B", "NUMBER", "number")};
        c.targ = c.src;
        c.srcIndexes = {{"S_PK", "pk", {"A"}}, {"ALTK1", "uk", {"B"}}};
        c.targIndexes = {{"T_PK", "pk", {"A"}}, {"T_B", "uk", {"B"}}};
        c.keys = {"A=A"};
        c.srcPkey = "S_PK";
        c.targPkey = "T_PK";
    }
    {
        MappingCase& c = add("index columns whose formats cannot pair do not match");
        c.keysMapped = true;
        c.colsMapped = false;
        // Both catalogues are built with strings not system-mapped, so string_en and string cannot
        // be paired.
        c.stringsSystemMapped = false;
        c.src = {Col("A", "NCHAR", "string_en")};
        c.targ = {Col("A", "CHAR", "string")};
        c.srcIndexes = {{"S_PK", "pk", {"A"}}};
        c.targIndexes = {{"T_PK", "pk", {"A"}}};
    }
    {
        MappingCase& c = add("a partner whose conversion is not system-mapped leaves the column omitted");
        c.stringsSystemMapped = false;
        c.src = {Col("A", "NCHAR", "string_en"), Col("B", "CHAR", "string")};
        c.targ = {Col("A", "CHAR", "string"), Col("B", "CHAR", "string")};
        c.pairs = {"B=B"};
        c.srcOmitted = {"A"};
        c.targOmitted = {"A"};
    }
    {
        MappingCase& c = add("a system-mapped conversion pairs the columns");
        c.src = {Col("A", "NCHAR", "string_en")};
        c.targ = {Col("A", "CHAR", "string")};
        c.pairs = {"A=A"};
    }
    {
        // On an empty source catalogue formats are not used: A pairs as CHAR with CHAR, B fails
        // NUMBER against CHAR, and C fails CHAR against VARCHAR2 although both are string.
        MappingCase& c = add("empty catalogue: pairs by datatype name, columns without a format take part");
        c.srcCatalogueEmpty = true;
        c.src = {Col("A", "CHAR"), Col("B", "NUMBER"), Col("C", "CHAR", "string")};
        c.targ = {Col("A", "CHAR"), Col("B", "CHAR"), Col("C", "VARCHAR2", "string")};
        c.pairs = {"A=A"};
        c.srcOmitted = {"B", "C"};
        c.targOmitted = {"B", "C"};
    }
    {
        // With known catalogues a column without a format is dropped from its map: source A and
        // target B appear nowhere, and their namesakes, left without a partner, are omitted.
        MappingCase& c = add("known catalogues: columns without a format are in no list");
        c.src = {Col("A", "CHAR"), Col("B", "CHAR", "string")};
        c.targ = {Col("A", "CHAR", "string"), Col("B", "CHAR")};
        c.srcOmitted = {"B"};
        c.targOmitted = {"A"};
    }
    {
        // The target lists A, M, Z, but pairs come out in source position order 0, 2, 5: Z, M, A.
        MappingCase& c = add("pairs follow the source positions 0, 2 and 5");
        c.src = {Col("Z", "CHAR", "string"), Col("p", "CHAR", "string"), Col("M", "CHAR", "string"),
                 Col("q", "CHAR", "string"), Col("r", "CHAR", "string"), Col("A", "CHAR", "string")};
        c.targ = {Col("A", "CHAR", "string"), Col("M", "CHAR", "string"), Col("Z", "CHAR", "string")};
        c.pairs = {"Z=Z", "M=M", "A=A"};
        c.srcOmitted = {"p", "q", "r"};
    }
    {
        MappingCase& c = add("a column the compare pair omits is in no list");
        c.src = {Col("A", "CHAR", "string"), Col("B", "CHAR", "string")};
        c.targ = {Col("A", "CHAR", "string"), Col("B", "CHAR", "string")};
        c.userOmitted = {"B"};
        c.pairs = {"A=A"};
    }
    {
        // The source and target primary keys exist, but with key mapping off the user key ID is
        // used, so it is in no list and no key names are set.
        MappingCase& c = add("user keys are in no list and leave the key names empty");
        c.src = {Col("ID", "NUMBER", "number"), Col("A", "CHAR", "string")};
        c.targ = {Col("ID", "NUMBER", "number"), Col("A", "CHAR", "string")};
        c.srcIndexes = {{"S_PK", "pk", {"ID"}}};
        c.targIndexes = {{"T_PK", "pk", {"ID"}}};
        c.userKeys = {"ID"};
        c.pairs = {"A=A"};
    }
    return cases;
}

} // namespace

TEST(SystemMapping, RulesTable)
{
    for (const MappingCase& c : mappingCases()) {
        SCOPED_TRACE(c.what);
        QVComparePair pair;
        pair.setColsSystemMapped(c.colsMapped);
        pair.setPkeySystemMapped(c.keysMapped);
        pair.setSrcCatalogName(c.srcCatalog);
        pair.setTargCatalogName(c.targCatalog);
        if (!c.srcAltKey.empty())
            pair.getSrcEnscribeInfo().insert(QVComparePair::EnscribeInfoAltKey, c.srcAltKey);
        for (const std::string& name : c.userOmitted)
            pair.getOmittedColumns().append(QVColumn(name));
        for (const std::string& name : c.userKeys)
            pair.getKeyColumnPairs().append(definedPair(name, "NUMBER", QVFormat::Number));

        // Null agents and empty connections suffice because buildWith takes the descriptions and
        // catalogues directly and never calls an agent.
        SystemMapping mapping(nullptr, nullptr, QVConnection(), QVConnection(), pair);
        QVConnectionDatatypes srcTypes =
            c.srcCatalogueEmpty ? QVConnectionDatatypes() : catalogue(c.stringsSystemMapped);
        EXPECT_EQ(mapping.buildWith(describe(c.src, c.srcIndexes), describe(c.targ, c.targIndexes), srcTypes,
                                    catalogue(c.stringsSystemMapped)),
                  0);
        EXPECT_EQ(pairNames(mapping.getColumnPairs()), c.pairs);
        EXPECT_EQ(pairNames(mapping.getKeyPairs()), c.keys);
        EXPECT_EQ(columnNames(mapping.getSrcOmitted()), c.srcOmitted);
        EXPECT_EQ(columnNames(mapping.getTargOmitted()), c.targOmitted);
        EXPECT_EQ(mapping.getSrcPkeyName(), c.srcPkey);
        EXPECT_EQ(mapping.getTargPkeyName(), c.targPkey);
    }
}

TEST(SystemMapping, MappedFormatPrecisionAndScale)
{
    struct Case {
        const char* what;
        Col src, targ;
        bool isKey;
        QVFormat::Format format;
        int precision, scale;
    } cases[] = {
        {"same format: the smaller fitting precision, the smaller scale", Col("N", "NUMBER", "number", 10, 2),
         Col("N", "NUMBER", "number", 8, 4), false, QVFormat::Number, 8, 2},
        {"a target precision above the source's keeps the source's", Col("N", "NUMBER", "number", 10, 2),
         Col("N", "NUMBER", "number", 12, 2), false, QVFormat::Number, 10, 2},
        {"no target precision keeps the source's", Col("N", "NUMBER", "number", 10, 2), Col("N", "NUMBER", "number"),
         false, QVFormat::Number, 10, -1},
        {"a format without precision keeps the column's", Col("S", "CHAR", "string", 20),
         Col("S", "CHAR", "string", 10), false, QVFormat::String, 20, -1},
        {"conversion: the system format", Col("S", "NCHAR", "string_en"), Col("S", "CHAR", "string"), false,
         QVFormat::String, -1, -1},
        {"no conversion: format 0", Col("S", "CHAR", "string"), Col("B", "BLOB", "blob"), true, QVFormat::None, -1, -1},
    };
    QVConnectionDatatypes types = catalogue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MetaTableDescription d = describe({c.src, c.targ});
        SystemMappingColumn src = SystemMappingColumn::fromDescription(d.getColumns()[0], 0, nullptr);
        SystemMappingColumn targ = SystemMappingColumn::fromDescription(d.getColumns()[1], 1, nullptr);
        SystemMappingColumn mapped = SystemMapping::mapColumn(c.isKey, types, src, types, targ);
        EXPECT_EQ(mapped.getFormat(), c.format);
        EXPECT_EQ(mapped.getPrecision(), c.precision);
        EXPECT_EQ(mapped.getScale(), c.scale);
        // Whatever the format, the mapped column carries the source's name.
        EXPECT_EQ(mapped.getName(), c.src.name);
    }
}

TEST(SystemMapping, KeyConversionUsesTheKeyFormat)
{
    QVConnectionDatatypes types;
    // A one-entry catalogue: converting StringEn to String yields String for a column and Binary
    // for a key.
    types.addDatatype("NCHAR", -15, QVFormat::StringEn);
    types.addConversion(QVFormat::StringEn, QVFormat::String, QVFormat::String, QVFormat::Binary, 1, true);
    MetaTableDescription d = describe({Col("S", "NCHAR", "string_en"), Col("S", "CHAR", "string")});
    SystemMappingColumn src = SystemMappingColumn::fromDescription(d.getColumns()[0], 0, nullptr);
    SystemMappingColumn targ = SystemMappingColumn::fromDescription(d.getColumns()[1], 0, nullptr);
    EXPECT_EQ(SystemMapping::mapColumn(true, types, src, types, targ).getFormat(), QVFormat::Binary);
    EXPECT_EQ(SystemMapping::mapColumn(false, types, src, types, targ).getFormat(), QVFormat::String);
}

TEST(SystemMapping, ApplyToReplacesHashPairsAndKeysOnly)
{
    QVComparePair pair;
    pair.setColsSystemMapped(true);
    pair.setPkeySystemMapped(true);
    pair.getHashColumnPairs().append(definedPair("OLD", "CHAR", QVFormat::String));
    pair.getLiteralColumnPairs().append(definedPair("LIT", "CHAR", QVFormat::String));
    pair.getOmittedColumns().append(QVColumn("GONE"));
    // ID is 10 against 9, N has scale 3 against 1, and S has length 30 against 40, so each mapped
    // value can be traced on both sides.
    MetaTableDescription src = describe(
        {Col("ID", "NUMBER", "number", 10, 0), Col("N", "NUMBER", "number", 12, 3), Col("S", "CHAR", "string", 30)},
        {{"S_PK", "pk", {"ID"}}});
    MetaTableDescription targ = describe(
        {Col("ID", "NUMBER", "number", 9, 0), Col("N", "NUMBER", "number", 12, 1), Col("S", "CHAR", "string", 40)},
        {{"T_PK", "pk", {"ID"}}});
    SystemMapping mapping(nullptr, nullptr, QVConnection(), QVConnection(), pair);
    ASSERT_EQ(mapping.buildWith(src, targ, catalogue(), catalogue()), 0);
    EXPECT_TRUE(mapping.applyTo(pair));

    ASSERT_EQ(pair.getHashColumnPairs().size(), 2u);
    const QVColumnPair& n = pair.getHashColumnPairs().at(0);
    EXPECT_EQ(n.getSrc().getName(), "N");
    EXPECT_EQ(n.getSrc().getDatatype(), "NUMBER");
    EXPECT_EQ(n.getSrc().getDatatypeNumber(), 2);
    EXPECT_EQ(n.getSrc().getFormat(), QVFormat::Number);
    EXPECT_EQ(n.getSrc().getPrecision(), 12);
    EXPECT_EQ(n.getTarg().getPrecision(), 12);
    // N: precision 12 on both sides, scale min(3, 1) = 1 written to source and target alike.
    EXPECT_EQ(n.getSrc().getScale(), 1) << "the smaller scale on both";
    EXPECT_EQ(n.getTarg().getScale(), 1);
    const QVColumnPair& s = pair.getHashColumnPairs().at(1);
    EXPECT_EQ(s.getSrc().getName(), "S");
    EXPECT_EQ(s.getSrc().getPrecision(), 30) << "the mapped column is the source's: its precision goes to both";
    EXPECT_EQ(s.getTarg().getPrecision(), 30);

    ASSERT_EQ(pair.getKeyColumnPairs().size(), 1u);
    EXPECT_EQ(pair.getKeyColumnPairs().at(0).getSrc().getName(), "ID");
    // The key keeps the smaller precision, min(10, 9) = 9, on the target side.
    EXPECT_EQ(pair.getKeyColumnPairs().at(0).getTarg().getPrecision(), 9);
    EXPECT_EQ(pair.getSrcPkeyName(), "S_PK");
    EXPECT_EQ(pair.getTargPkeyName(), "T_PK");
    ASSERT_EQ(pair.getLiteralColumnPairs().size(), 1u);
    EXPECT_EQ(pair.getLiteralColumnPairs().at(0).getSrc().getName(), "LIT");
    // GONE appears in no description, yet the user omitted list is kept as it was.
    ASSERT_EQ(pair.getOmittedColumns().size(), 1u);
}

TEST(SystemMapping, ApplyToLeavesWhatIsNotSystemMapped)
{
    QVComparePair pair;
    pair.setColsSystemMapped(false);
    pair.setPkeySystemMapped(false);
    pair.setSrcPkeyName("MINE");
    pair.getHashColumnPairs().append(definedPair("H", "CHAR", QVFormat::String));
    pair.getKeyColumnPairs().append(definedPair("ID", "NUMBER", QVFormat::Number));
    MetaTableDescription d =
        describe({Col("ID", "NUMBER", "number"), Col("H", "CHAR", "string")}, {{"PK", "pk", {"ID"}}});
    SystemMapping mapping(nullptr, nullptr, QVConnection(), QVConnection(), pair);
    // With both flags off buildWith maps nothing, so its result is not checked here; the point is
    // that applyTo then keeps the user's hash pair, key pair and key name.
    mapping.buildWith(d, d, catalogue(), catalogue());
    mapping.applyTo(pair);
    EXPECT_EQ(pair.getHashColumnPairs().size(), 1u);
    EXPECT_EQ(pair.getKeyColumnPairs().size(), 1u);
    EXPECT_EQ(pair.getSrcPkeyName(), "MINE");
    EXPECT_TRUE(mapping.getColumnPairs().empty()) << "nothing is mapped without the flags";
    EXPECT_TRUE(mapping.getKeyPairs().empty());
}
