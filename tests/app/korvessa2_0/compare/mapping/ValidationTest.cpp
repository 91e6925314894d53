// The compare-pair validation over descriptions and catalogues built in
// memory: the checks as one table, the message of every result code, the
// per-column error elements, and the findings turned into error lists.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "MappingFixtures.h"
#include "app/korvessa2_0/compare/mapping/Validation.h"
#include "app/korvessa2_0/run/report/ValidationErrors.h"

namespace {

using Params = std::vector<std::string>;

// A comparable copy of one error element: its code and its parameter texts in order, so that whole
// vectors of elements can be compared with EXPECT_EQ.
struct Element {
    int code;
    Params params;
    bool operator==(const Element& o) const { return code == o.code && params == o.params; }
};

// Prints an Element in gtest failure output as the code followed by each parameter in quotes, for
// example 184('SC' 'ST' ).
std::ostream& operator<<(std::ostream& out, const Element& e)
{
    out << e.code << "(";
    for (const std::string& p : e.params)
        out << "'" << p << "' ";
    return out << ")";
}

// Copies every element of the error, in the error's own order, reading each parameter by index
// from 0 up to getParamCount() - 1.
std::vector<Element> elementsOf(const SoapError& error)
{
    std::vector<Element> elements;
    for (const ErrorElement& e : error.getElements()) {
        Element element{e.getCode(), {}};
        for (int i = 0; i < e.getParamCount(); ++i)
            element.params.push_back(e.getParamValue(i));
        elements.push_back(element);
    }
    return elements;
}

// Both tables: ID NUMBER(10) as the primary key, N NUMBER(10, 2), TXT
// VARCHAR2, B a BLOB. The pair: key ID, hash columns N and TXT, the
// primary keys named.
struct PairSetup {
    // The pair that each case edits and then hands to Validation; the constructor fills in its
    // names and column pairs.
    QVComparePair pair;
    // ID has precision 10 and scale 0, N has 10 and 2, TXT and B have neither, and B is the only
    // column marked as a large object.
    std::vector<Col> src{Col("ID", "NUMBER", "number", 10, 0), Col("N", "NUMBER", "number", 10, 2),
                         Col("TXT", "VARCHAR2", "string"), Col("B", "BLOB", "blob").asLob()};
    // The target starts as an exact copy of the source, so a case that changes only one side makes
    // the two tables differ in just that spot.
    std::vector<Col> targ = src;
    // The index names match the primary key names set on the pair; a case that renames a key name
    // on the pair leaves its index unfound.
    std::vector<Idx> srcIndexes{{"S_PK", "pk", {"ID"}}};
    std::vector<Idx> targIndexes{{"T_PK", "pk", {"ID"}}};
    // When true, the test passes an empty QVConnectionDatatypes for the source instead of
    // catalogue(); the target always gets the full catalogue.
    bool srcCatalogueEmpty = false;

    // Builds one key pair, ID, and two hash pairs, N at index 0 and TXT at index 1; B is in no
    // list unless a case appends it.
    PairSetup()
    {
        pair.setSrcSchemaName("main");
        pair.setSrcTableName("S");
        pair.setTargSchemaName("main");
        pair.setTargTableName("T");
        pair.setSrcPkeyName("S_PK");
        pair.setTargPkeyName("T_PK");
        pair.getKeyColumnPairs().append(definedPair("ID", "NUMBER", QVFormat::Number, 10, 0));
        pair.getHashColumnPairs().append(definedPair("N", "NUMBER", QVFormat::Number, 10, 2));
        pair.getHashColumnPairs().append(definedPair("TXT", "VARCHAR2", QVFormat::String));
    }
    // These return references into the pair itself, so a change made through them reaches the
    // Validation that is built from setup.pair.
    QVColumn& hashSrc(size_t i) { return pair.getHashColumnPairs().at(i).getSrc(); }
    QVColumn& hashTarg(size_t i) { return pair.getHashColumnPairs().at(i).getTarg(); }
    QVColumn& keySrc(size_t i) { return pair.getKeyColumnPairs().at(i).getSrc(); }
    QVColumn& keyTarg(size_t i) { return pair.getKeyColumnPairs().at(i).getTarg(); }
    // Clears both primary key names; cases that put in key columns no index holds, such as TXT,
    // call it first.
    void useUserKeys()
    {
        pair.setSrcPkeyName("");
        pair.setTargPkeyName("");
    }
};

// A column's expected status: list 's' source, 't' target, 'S' source keys,
// 'T' target keys; its index there.
struct Status {
    // One of 's', 't', 'S' or 'T', resolved by listOf.
    char list;
    size_t index;
    // The value expected from getStatus() for that entry.
    int status;
};

// One row of the check table: a trace label, an edit to the default setup, the result code
// expected from both validateWith and getResult, the column statuses to check, and optional extra
// checks that do nothing by default.
struct CheckCase {
    const char* what;
    std::function<void(PairSetup&)> change;
    int result;
    std::vector<Status> statuses;
    std::function<void(Validation&)> also = [](Validation&) {};
};

// Any character other than 's', 't' or 'S' selects the target key list, so a mistyped letter
// checks the target keys.
Validation::Columns& listOf(Validation& v, char list)
{
    switch (list) {
    case 's':
        return v.getSrcColumns();
    case 't':
        return v.getTargColumns();
    case 'S':
        return v.getSrcKeyColumns();
    default:
        return v.getTargKeyColumns();
    }
}

// The table is built once, on the first call, and is only read after that; each case's change runs
// on a fresh PairSetup.
const std::vector<CheckCase>& checkCases()
{
    static const std::vector<CheckCase> cases = {
        {"the valid pair", [](PairSetup&) {}, 0, {{'S', 0, 16}, {'T', 0, 16}, {'s', 0, 15}, {'t', 1, 15}}},
        {"defined precision 20 against 10, source",
         [](PairSetup& s) { s.hashSrc(0).setPrecision(20); },
         23,
         {{'s', 0, 9}}},
        {"defined precision 20 against 10, target",
         [](PairSetup& s) { s.hashTarg(0).setPrecision(20); },
         28,
         {{'t', 0, 9}}},
        {"defined key precision 20 against 10, source",
         [](PairSetup& s) { s.keySrc(0).setPrecision(20); },
         36,
         {{'S', 0, 9}}},
        {"defined key precision 20 against 10, target",
         [](PairSetup& s) { s.keyTarg(0).setPrecision(20); },
         41,
         {{'T', 0, 9}}},
        {"a table precision of 0 or -1 never fails",
         [](PairSetup& s) {
             // Both defined precisions are raised to 20, above the table's 10, yet the case
             // expects result 0 because the table precisions below are 0 and -1.
             s.hashSrc(0).setPrecision(20);
             s.hashTarg(0).setPrecision(20);
             s.src[1].precision = 0;
             s.targ[1].precision = -1;
         },
         0,
         {{'s', 0, 15}, {'t', 0, 15}}},
        {"a scale on a format without one, source", [](PairSetup& s) { s.hashSrc(1).setScale(2); }, 26, {{'s', 1, 14}}},
        {"a scale on a format without one, target",
         [](PairSetup& s) { s.hashTarg(1).setScale(2); },
         31,
         {{'t', 1, 14}}},
        {"a scale on a key format without one, source",
         [](PairSetup& s) {
             // The key pair is replaced by TXT, which no index holds, so user keys are used; the
             // scale then falls on a string format.
             s.useUserKeys();
             s.pair.getKeyColumnPairs().at(0) = definedPair("TXT", "VARCHAR2", QVFormat::String);
             s.keySrc(0).setScale(2);
         },
         39,
         {{'S', 0, 14}}},
        {"a scale on a key format without one, target",
         [](PairSetup& s) {
             s.useUserKeys();
             s.pair.getKeyColumnPairs().at(0) = definedPair("TXT", "VARCHAR2", QVFormat::String);
             s.keyTarg(0).setScale(2);
         },
         44,
         {{'T', 0, 14}}},
        {"a defined NUMBER against another datatype number",
         [](PairSetup& s) { s.src[1].type = "CHAR"; },
         4,
         {{'s', 0, 2}}},
        {"another datatype number whose oldtype matches",
         [](PairSetup& s) {
             // Plain CHAR gives result 4 in the case before; an oldType of NUMBER makes the same
             // column pass.
             s.src[1].type = "CHAR";
             s.src[1].oldType = "NUMBER";
         },
         0,
         {{'s', 0, 15}}},
        {"a defined key NUMBER against another datatype number",
         [](PairSetup& s) { s.src[0].type = "CHAR"; },
         16,
         {{'S', 0, 4}}},
        {"a defined key NUMBER against another datatype number, target",
         [](PairSetup& s) { s.targ[0].type = "CHAR"; },
         17,
         {{'T', 0, 4}}},
        {"an unknown defined datatype matches by name or oldtype",
         [](PairSetup& s) {
             // The defined type TEXTY, number 3000, meets a table type OTHER whose oldType is
             // TEXTY, and the column passes.
             s.hashSrc(1).setDatatype("TEXTY");
             s.hashSrc(1).setDatatypeNumber(3000);
             s.src[2].type = "OTHER";
             s.src[2].oldType = "TEXTY";
         },
         0,
         {{'s', 1, 15}}},
        {"a format the side cannot deliver",
         [](PairSetup& s) { s.hashSrc(1).setFormat(QVFormat::Number); },
         22,
         {{'s', 1, 12}}},
        {"a format the side's conversion offers passes the column check",
         [](PairSetup& s) { s.hashTarg(1).setFormat(QVFormat::StringEn); },
         32,
         {{'s', 1, 7}, {'t', 1, 7}}},
        {"ordered index (A, B) with keys (B, A)",
         [](PairSetup& s) {
             // Adds A and B2 to both tables and gives the key pairs in the order B2, A against the
             // index order A, B2; with a source index of kind "pk" the case expects 18.
             for (auto* side : {&s.src, &s.targ}) {
                 side->push_back(Col("A", "NUMBER", "number"));
                 side->push_back(Col("B2", "NUMBER", "number"));
             }
             s.srcIndexes = {{"S_PK", "pk", {"A", "B2"}}};
             s.targIndexes = {{"T_PK", "unique_no_fixed_order", {"A", "B2"}}};
             // The key list is emptied before the two pairs are appended, so ID is no longer a
             // key.
             s.pair.getKeyColumnPairs().resize(0);
             s.pair.getKeyColumnPairs().append(definedPair("B2", "NUMBER", QVFormat::Number));
             s.pair.getKeyColumnPairs().append(definedPair("A", "NUMBER", QVFormat::Number));
         },
         18,
         {{'S', 0, 5}, {'S', 1, 15}, {'T', 0, 16}, {'T', 1, 16}}},
        {"unique_no_fixed_order (A, B) with keys (B, A)",
         [](PairSetup& s) {
             for (auto* side : {&s.src, &s.targ}) {
                 side->push_back(Col("A", "NUMBER", "number"));
                 side->push_back(Col("B2", "NUMBER", "number"));
             }
             // The same reversed keys pass when both indexes are of kind unique_no_fixed_order.
             s.srcIndexes = {{"S_PK", "unique_no_fixed_order", {"A", "B2"}}};
             s.targIndexes = {{"T_PK", "unique_no_fixed_order", {"A", "B2"}}};
             s.pair.getKeyColumnPairs().resize(0);
             s.pair.getKeyColumnPairs().append(definedPair("B2", "NUMBER", QVFormat::Number));
             s.pair.getKeyColumnPairs().append(definedPair("A", "NUMBER", QVFormat::Number));
         },
         0,
         {{'S', 0, 16}, {'S', 1, 16}}},
        {"two failing compared columns both carry their status",
         [](PairSetup& s) {
             // M has table precision 10 against a defined 20, and N is raised to 20 as well, so
             // two hash columns fail in the same way.
             s.src.push_back(Col("M", "NUMBER", "number", 10));
             s.targ.push_back(Col("M", "NUMBER", "number", 10));
             s.pair.getHashColumnPairs().append(definedPair("M", "NUMBER", QVFormat::Number, 20));
             s.hashSrc(0).setPrecision(20);
         },
         23,
         {{'s', 0, 9}, {'s', 2, 9}, {'s', 1, 15}},
         [](Validation& v) {
             // One element only, naming M: the test expects the column that fails last, not the
             // first, to be reported.
             std::vector<Element> message = elementsOf(validationErrors(v.findings()));
             ASSERT_EQ(message.size(), 1u);
             EXPECT_EQ(message[0].params[1], "M") << "the last failing column is reported";
         }},
        {"defined formats both 0 take each side's catalogue format",
         [](PairSetup& s) {
             // With both defined formats set to None, each side takes the String format from its
             // catalogue, as the extra check reads back.
             s.hashSrc(1).setFormat(QVFormat::None);
             s.hashTarg(1).setFormat(QVFormat::None);
         },
         0,
         {{'s', 1, 15}},
         [](Validation& v) {
             EXPECT_EQ(v.getSrcColumns()[1].getFormat(), QVFormat::String);
             EXPECT_EQ(v.getTargColumns()[1].getFormat(), QVFormat::String);
         }},
        {"one defined format 0 stays 0",
         [](PairSetup& s) { s.hashSrc(1).setFormat(QVFormat::None); },
         22,
         {{'s', 1, 12}}},
        {"a column missing on the source", [](PairSetup& s) { s.src.erase(s.src.begin() + 2); }, 3, {{'s', 1, 1}}},
        {"a column missing on the target", [](PairSetup& s) { s.targ.erase(s.targ.begin() + 2); }, 5, {{'t', 1, 1}}},
        {"a table column without a format is missing", [](PairSetup& s) { s.src[2].format = ""; }, 3, {{'s', 1, 1}}},
        {"precisions of a pair differ",
         [](PairSetup& s) {
             // Both 8 and 9 fit within the table's 10, so only the difference between the two
             // sides fails, with result 33.
             s.hashSrc(0).setPrecision(8);
             s.hashTarg(0).setPrecision(9);
         },
         33,
         {{'s', 0, 8}, {'t', 0, 8}}},
        {"scales of a pair differ", [](PairSetup& s) { s.hashTarg(0).setScale(1); }, 34, {{'s', 0, 10}, {'t', 0, 10}}},
        {"key formats differ",
         [](PairSetup& s) {
             // The target's defined and table formats agree on string, so the target column passes
             // alone; the mismatch with the source key gives 45.
             s.keyTarg(0).setFormat(QVFormat::String);
             s.targ[0].format = "string";
         },
         45,
         {{'S', 0, 7}, {'T', 0, 7}}},
        {"the source index is gone; the target index is still checked",
         [](PairSetup& s) { s.pair.setSrcPkeyName("PK1"); },
         10,
         {{'S', 0, 15}, {'T', 0, 16}}},
        {"the target index is gone", [](PairSetup& s) { s.pair.setTargPkeyName("PK1"); }, 11, {{'S', 0, 16}}},
        {"an index with another number of columns",
         [](PairSetup& s) {
             // A two-column source index against a single key pair gives 12.
             s.srcIndexes = {{"S_PK", "pk", {"ID", "N"}}};
         },
         12,
         {{'S', 0, 15}}},
        {"a key column not in the index",
         [](PairSetup& s) {
             // A target index over N only, which lacks the key column ID, gives 15 and status 3 on
             // the target key.
             s.targIndexes = {{"T_PK", "pk", {"N"}}};
         },
         15,
         {{'T', 0, 3}}},
        {"a user key column missing on the target",
         [](PairSetup& s) {
             // With user keys, removing ID from the target gives result 5, the same code as a hash
             // column missing on the target.
             s.useUserKeys();
             s.targ.erase(s.targ.begin());
         },
         5,
         {{'T', 0, 3}, {'S', 0, 16}}},
        {"no key pairs",
         [](PairSetup& s) {
             // With no key pairs and no key names, the result is 21 and no column status is
             // checked.
             s.pair.getKeyColumnPairs().resize(0);
             s.useUserKeys();
         },
         21,
         {}},
        {"empty catalogue: pairs compare datatype numbers only",
         [](PairSetup& s) {
             // (A defined scale fails there: the empty catalogue knows no
             // format with a scale.)
             s.srcCatalogueEmpty = true;
             // A scale of -1 on both sides, and a precision of 12 on both the defined target
             // column and the target table, let the pair pass with an empty source catalogue.
             s.hashSrc(0).setScale(-1);
             s.hashTarg(0).setScale(-1);
             s.hashTarg(0).setPrecision(12);
             s.targ[1].precision = 12;
         },
         0,
         {{'s', 0, 15}}},
        {"a passing compared column takes the large-object flag",
         [](PairSetup& s) { s.pair.getLiteralColumnPairs().append(definedPair("B", "BLOB", QVFormat::Blob)); },
         0,
         {{'s', 2, 15}},
         [](Validation& v) {
             // The literal pair B lands at index 2, after the two hash pairs, and only it carries
             // the large-object flag into the column lists.
             EXPECT_TRUE(v.getSrcColumns()[2].isLob());
             EXPECT_TRUE(v.getTargColumns()[2].isLob());
             EXPECT_FALSE(v.getSrcColumns()[1].isLob());
         }},
    };
    return cases;
}

} // namespace

// Runs every row of the check table; SCOPED_TRACE puts the row's label on each failure.
TEST(Validation, ChecksTable)
{
    for (const CheckCase& c : checkCases()) {
        SCOPED_TRACE(c.what);
        PairSetup setup;
        c.change(setup);
        // The two null pointers are never used here, because validateWith receives the
        // descriptions and catalogues directly.
        Validation validation(nullptr, nullptr, setup.pair);
        QVConnectionDatatypes srcTypes = setup.srcCatalogueEmpty ? QVConnectionDatatypes() : catalogue();
        int result = validation.validateWith(describe(setup.src, setup.srcIndexes),
                                             describe(setup.targ, setup.targIndexes), srcTypes, catalogue());
        EXPECT_EQ(result, c.result);
        // The result is both returned by validateWith and kept by the Validation, and both must
        // match.
        EXPECT_EQ(validation.getResult(), c.result);
        for (const Status& s : c.statuses) {
            Validation::Columns& list = listOf(validation, s.list);
            // ASSERT_LT ends the case before an index past the end of the list could be read.
            ASSERT_LT(s.index, list.size()) << s.list;
            EXPECT_EQ(list[s.index].getStatus(), s.status) << s.list << s.index << " " << list[s.index].getName();
        }
        // Ties the error list to the result: findings turn into at least one error exactly when
        // the result is not 0.
        EXPECT_EQ(validationErrors(validation.findings()).isEmpty(), c.result == 0);
        // The extra checks run last, on the finished validation.
        c.also(validation);
    }
}

namespace {

// A validation whose result and details are set by hand, so that every
// result code's message can be read.
class ValidationWithDetails : public Validation {
public:
    // Gives every detail field a distinct label or number, so each message parameter can be traced
    // to its field; for example, result 12's "2" and "3" are src.keyCount and
    // src.indexColumnCount.
    ValidationWithDetails() : Validation(nullptr, nullptr, QVComparePair())
    {
        src.tableName = "ST";
        src.columnName = "SC";
        src.definedType = "SD";
        src.remoteType = "SR";
        src.formatName = "SF";
        src.remoteFormatName = "SRF";
        src.precision = 11;
        src.remotePrecision = 12;
        src.scale = 13;
        src.remoteScale = 14;
        src.indexName = "SI";
        src.keyCount = 2;
        src.indexColumnCount = 3;
        targ.tableName = "TT";
        targ.columnName = "TC";
        targ.definedType = "TD";
        targ.remoteType = "TR";
        targ.formatName = "TF";
        targ.remoteFormatName = "TRF";
        targ.precision = 21;
        targ.remotePrecision = 22;
        targ.scale = 23;
        targ.remoteScale = 24;
        targ.indexName = "TI";
        targ.keyCount = 4;
        targ.indexColumnCount = 5;
    }
    // Sets the result directly without running any validation, so findings() reports only that
    // code and the details above.
    void setResult(int code) { result = code; }
    // Clears only the source format name, which result 22 puts into its third parameter.
    void clearFormatNames() { src.formatName.clear(); }
    // Stores an agent failure's side, code and message, along with the remote code and message,
    // for findings() to report.
    void setAgentError(int side, int code, const char* message, int remoteCode, const char* remoteMessage)
    {
        errorSide = side;
        errorCode = code;
        errorMessage = message;
        errorRemoteCode = remoteCode;
        errorRemoteMessage = remoteMessage;
    }
};

} // namespace

TEST(Validation, MessageOfEveryResult)
{
    const Element none{-1, {}};
    // Each result gives at most one element; results 35 to 47 expect the same elements as 22 to
    // 34, and 18 and 19 share element 224, differing only in side and names.
    struct Case {
        int result;
        Element element;
    } cases[] = {
        {0, none},
        {3, {184, {"SC", "ST"}}},
        {4, {185, {"SC", "SD", "SR"}}},
        {5, {186, {"TC", "TT"}}},
        {6, {187, {"TC", "TD", "TR"}}},
        {7, {188, {}}},
        {8, {190, {"ST"}}},
        {9, {191, {"TT"}}},
        {10, {192, {"SI"}}},
        {11, {193, {"TI"}}},
        {12, {194, {"2", "3", "SI"}}},
        {13, {195, {"4", "5", "TI"}}},
        {14, {196, {"SC", "SI"}}},
        {15, {197, {"TC", "TI"}}},
        {16, {198, {"SC", "SD", "SI", "SR"}}},
        {17, {199, {"TC", "TD", "TI", "TR"}}},
        {18, {224, {"Source", "SC", "SI"}}},
        {19, {224, {"Target", "TC", "TI"}}},
        {20, {200, {}}},
        {21, {202, {}}},
        {22, {218, {"Source", "SC", "of 'SF' ", "SD"}}},
        {23, {219, {"Source", "SC", "precision", "11", "precision", "12"}}},
        {24, {219, {"Source", "SC", "scale", "13", "scale", "14"}}},
        {25, {220, {"Source", "SC", "SF", "precision"}}},
        {26, {220, {"Source", "SC", "SF", "scale"}}},
        {27, {218, {"Target", "TC", "of 'TF' ", "TD"}}},
        {28, {219, {"Target", "TC", "precision", "21", "precision", "22"}}},
        {29, {219, {"Target", "TC", "scale", "23", "scale", "24"}}},
        {30, {220, {"Target", "TC", "TF", "precision"}}},
        {31, {220, {"Target", "TC", "TF", "scale"}}},
        {32, {217, {"SC", "SF", "TC", "TF"}}},
        {33, {221, {"SC", "TC", "precision", "11", "21"}}},
        {34, {221, {"SC", "TC", "scale", "13", "23"}}},
        {35, {218, {"Source", "SC", "of 'SF' ", "SD"}}},
        {36, {219, {"Source", "SC", "precision", "11", "precision", "12"}}},
        {37, {219, {"Source", "SC", "scale", "13", "scale", "14"}}},
        {38, {220, {"Source", "SC", "SF", "precision"}}},
        {39, {220, {"Source", "SC", "SF", "scale"}}},
        {40, {218, {"Target", "TC", "of 'TF' ", "TD"}}},
        {41, {219, {"Target", "TC", "precision", "21", "precision", "22"}}},
        {42, {219, {"Target", "TC", "scale", "23", "scale", "24"}}},
        {43, {220, {"Target", "TC", "TF", "precision"}}},
        {44, {220, {"Target", "TC", "TF", "scale"}}},
        {45, {222, {"SC", "SF", "TC", "TF"}}},
        {46, {221, {"SC", "TC", "precision", "11", "21"}}},
        {47, {221, {"SC", "TC", "scale", "13", "23"}}},
        {48, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        ValidationWithDetails validation;
        validation.setResult(c.result);
        // The error is named "Validation" for every result, including those that give no element.
        SoapError message = validationErrors(validation.findings());
        EXPECT_STREQ(message.getName(), "Validation");
        std::vector<Element> expected;
        // The -1 code marks results, such as 0 and 48, for which no element is expected.
        if (c.element.code != -1)
            expected.push_back(c.element);
        EXPECT_EQ(elementsOf(message), expected);
    }

    ValidationWithDetails unnamed;
    unnamed.clearFormatNames();
    // With no source format name, the third parameter of element 218 is empty instead of "of 'SF'
    // ".
    unnamed.setResult(22);
    EXPECT_EQ(elementsOf(validationErrors(unnamed.findings())),
              (std::vector<Element>{{218, {"Source", "SC", "", "SD"}}}))
        << "no format name: no \"of '...' \" text";
    // Beyond its elements, the error's message text for result 8 names the source table ST.
    unnamed.setResult(8);
    EXPECT_STREQ(validationErrors(unnamed.findings()).getMessage(), "Source table 'ST' does not exist");
}

// Agent failures give element 26 with the code and message; element 27, with the remote code and
// message, appears only in the cases whose code is 1, even though other cases set a remote code of
// 5.
TEST(Validation, MessageOfAnAgentFailure)
{
    struct Case {
        const char* what;
        int result, side, code, remoteCode;
        std::vector<Element> elements;
    } cases[] = {
        {"source, remote", 1, 0, 1, 2, {{26, {"1", "Agent replied with error code"}}, {27, {"2", "no such thing"}}}},
        {"target, remote", 2, 1, 1, 7, {{26, {"1", "Agent replied with error code"}}, {27, {"7", "no such thing"}}}},
        {"source, read failure", 1, 0, 2, 5, {{26, {"2", "Agent replied with error code"}}}},
        {"target, malformed reply", 2, 1, 4, 0, {{26, {"4", "Agent replied with error code"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValidationWithDetails validation;
        // Every case uses the same two texts, so the cases differ only in side, codes and result.
        validation.setAgentError(c.side, c.code, "Agent replied with error code", c.remoteCode, "no such thing");
        validation.setResult(c.result);
        EXPECT_EQ(elementsOf(validationErrors(validation.findings())), c.elements);
    }
}

// Each status maps to at most one element; for 168 the side chooses "Source" or "Target", and
// statuses 0, 5 and 17 give no element.
TEST(ValidationColumn, ErrorElementByStatus)
{
    struct Case {
        int status;
        int side;
        Element element;
    } cases[] = {
        {1, 0, {168, {"Source"}}}, {2, 1, {168, {"Target"}}}, {3, 0, {168, {"Source"}}}, {4, 1, {168, {"Target"}}},
        {5, 0, {-1, {}}},          {6, 0, {169, {}}},         {7, 1, {169, {}}},         {10, 0, {169, {}}},
        {12, 0, {169, {}}},        {14, 1, {169, {}}},        {15, 0, {226, {}}},        {16, 1, {227, {}}},
        {0, 0, {-1, {}}},          {17, 0, {-1, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // A default column with only its status set, so the element depends on the status and the
        // side alone.
        ValidationColumn column;
        column.setStatus(c.status);
        SoapError error = validationErrors(column.findings(c.side));
        EXPECT_STREQ(error.getName(), "Validation");
        std::vector<Element> expected;
        if (c.element.code != -1)
            expected.push_back(c.element);
        EXPECT_EQ(elementsOf(error), expected);
    }
}

TEST(ValidationColumn, DatatypeTextIsBounded)
{
    // A described NUMBER column prints as its name followed by ", (typenum=2)".
    ValidationColumn column = ValidationColumn::fromDescription(describe({Col("C", "NUMBER")}).getColumns()[0]);
    EXPECT_EQ(ValidationColumn::datatypeText(column), "NUMBER, (typenum=2)");
    // The item holds a 300-character text and "12a" under keys 3 and 4; the checks below show that
    // fromDescription reads them as the type name and the type number.
    MetaResultObject item("L");
    item.addElement(3, std::string(300, 'x'));
    item.addElement(4, "12a");
    ValidationColumn longName = ValidationColumn::fromDescription(item);
    // "12a" is not wholly decimal, so the number becomes -1 rather than 12.
    EXPECT_EQ(longName.getDatatypeNumber(), -1) << "a number that is not wholly decimal";
    // With the number at -1 no typenum part is added, and the 300 x's are cut to 199, leaving room
    // for the terminating null in a 200-byte buffer.
    EXPECT_EQ(ValidationColumn::datatypeText(longName), std::string(199, 'x')) << "cut at the buffer's 200 bytes";
}

// Each kind of finding the validation makes becomes the same error, with the
// same parameter texts and message, as when it was added to the list directly.
TEST(ValidationErrors, FindingBecomesTheErrorAddedDirectly)
{
    // A finding holds a code and a list of mixed integer and string parameters; direct makes the
    // same element with the matching SoapError::add overload.
    struct Case {
        ValidationFinding finding;
        std::function<void(SoapError&)> direct;
    } cases[] = {
        {{26, {7, std::string("agent text")}}, [](SoapError& e) { e.add(26, 7, "agent text"); }},
        {{27, {-3, std::string("remote text")}}, [](SoapError& e) { e.add(27, -3, "remote text"); }},
        {{168, {std::string("Target")}}, [](SoapError& e) { e.add(168, "Target"); }},
        {{169, {}}, [](SoapError& e) { e.add(169); }},
        {{184, {std::string("C"), std::string("T")}}, [](SoapError& e) { e.add(184, "C", "T"); }},
        {{194, {2, 3, std::string("IX")}}, [](SoapError& e) { e.add(194, 2, 3, "IX"); }},
        {{198, {std::string("C"), std::string("D"), std::string("IX"), std::string("R")}},
         [](SoapError& e) { e.add(198, "C", "D", "IX", "R"); }},
        {{219, {std::string("Source"), std::string("SC"), std::string("precision"), 11, std::string("precision"), 12}},
         [](SoapError& e) { e.add(219, "Source", "SC", "precision", 11, "precision", 12); }},
        {{221, {std::string("SC"), std::string("TC"), std::string("scale"), -1, 4}},
         [](SoapError& e) { e.add(221, "SC", "TC", "scale", -1, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finding.code);
        SoapError direct("Validation");
        c.direct(direct);
        // The braces wrap a single finding in a list of one.
        SoapError converted = validationErrors({c.finding});
        EXPECT_STREQ(converted.getName(), "Validation");
        EXPECT_EQ(elementsOf(converted), elementsOf(direct));
        EXPECT_STREQ(converted.getMessage(), direct.getMessage());
    }

    // An empty list of findings gives an empty error.
    EXPECT_TRUE(validationErrors({}).isEmpty());
    SoapError two = validationErrors({{26, {1, std::string("first")}}, {27, {2, std::string("second")}}});
    SoapError twoDirect("Validation");
    twoDirect.add(26, 1, "first");
    twoDirect.add(27, 2, "second");
    EXPECT_EQ(elementsOf(two), elementsOf(twoDirect)) << "in order";
    // With two findings, the error's message is the one of the last element added.
    EXPECT_STREQ(two.getMessage(), twoDirect.getMessage()) << "the message of the last one";
    // Seven parameters are more than any shown case uses, which run up to six, and the conversion
    // throws std::invalid_argument.
    ValidationFinding tooMany{169, std::vector<ValidationFinding::Param>(7, 1)};
    EXPECT_THROW(validationErrors({tooMany}), std::invalid_argument);
}
