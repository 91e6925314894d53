/*
 * Checks the block-allocated element array, in-place byte reversal, column lookup by name, column
 * comparison, text formatting, name quoting and unique-key warnings through their public calls.
 * Array tests create an array, add elements and dispose of it, reading the stride, block count and
 * capacity fields directly. Column tests build col_def and file_def records by hand, setting just
 * the fields a case depends on and zero-initialising the rest. The warning test fills a file_def's
 * uk_status array and collects the raised messages with RaisedMessages.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../qvstd/RaisedMessages.h"

#include "qvlib/qvapp/tabutl.h"
#include "qvlib/qvstd/config.h"
#include "qvlib/qvstd/file_def.h"
#include "qvlib/qvstd/lecnv.h"

// Each expected stride is the element size rounded down to a multiple of 4, plus 4: size 5 gives 4
// + 4 = 8, size 8 gives 12, and size 0 still gets 4.
TEST(Tabutl, StrideRule)
{
    struct Case {
        uint32_t size, stride;
    };
    const Case cases[] = {{8, 12}, {5, 8}, {0, 4}, {3, 4}, {4, 8}};
    for (const Case& c : cases) {
        TABUTL_array* a = TABUTL_arrayCreate(c.size, 0, 4);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->stride, c.stride) << c.size;
        TABUTL_arrayDispose(a);
    }
}

TEST(Tabutl, FirstElementAllocatesOneBlock)
{
    // Creating allocates no block; the first new element allocates one whole block, so capacity
    // jumps to the per-block count of 10 while the element count is 1.
    TABUTL_array* a = TABUTL_arrayCreate(8, 0, 10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->blockCount, 0u);
    // Preset to 99 so the test shows that the call writes the new element's index.
    uint32_t index = 99;
    void* e = TABUTL_arrayNewElement(a, &index);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(a->blockCount, 1u);
    EXPECT_EQ(a->capacity, 10u);
    // Index 1 is inside the capacity but past the one element added, and gives null.
    EXPECT_EQ(TABUTL_arrayGetElement(a, 1), nullptr);
    EXPECT_EQ(TABUTL_arrayGetElement(a, 0), e);
    TABUTL_arrayDispose(a);
}

TEST(Tabutl, ElementsNeverMoveAndStartZeroed)
{
    for (uint32_t perBlock : {1u, 3u}) { // 1 per block reaches the division path
        TABUTL_array* a = TABUTL_arrayCreate(6, 2, perBlock);
        ASSERT_NE(a, nullptr);
        std::vector<char*> seen;
        for (uint32_t i = 0; i < 50; ++i) {
            char* e = static_cast<char*>(TABUTL_arrayNewElement(a, nullptr));
            ASSERT_NE(e, nullptr);
            // Every byte up to the stride, padding included, must be zero when the element is
            // handed out.
            for (uint32_t b = 0; b < a->stride; ++b)
                ASSERT_EQ(e[b], 0);
            // Marks element i with byte value i + 1, so a later read shows it was neither moved
            // nor overwritten as blocks were added.
            std::memset(e, static_cast<int>(i + 1), 6);
            seen.push_back(e);
        }
        EXPECT_EQ(TABUTL_arrayGetElements(a), 50u);
        for (uint32_t i = 0; i < 50; ++i) {
            // The address handed out at creation must still be the one returned after all 50
            // additions.
            EXPECT_EQ(TABUTL_arrayGetElement(a, i), seen[i]);
            EXPECT_EQ(seen[i][0], static_cast<char>(i + 1));
        }
        TABUTL_arrayDispose(a);
    }
    // A null array counts as empty rather than failing.
    EXPECT_EQ(TABUTL_arrayGetElements(nullptr), 0u);
}

TEST(Lecnv, ReverseBytes)
{
    struct Case {
        std::vector<unsigned char> in, out;
    };
    // Empty and one-byte inputs stay unchanged, and the middle byte of an odd length stays in
    // place.
    const Case cases[] = {
        {{}, {}},
        {{1}, {1}},
        {{1, 2}, {2, 1}},
        {{1, 2, 3}, {3, 2, 1}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
    };
    // Taken by value because the reversal works in place and cases is const.
    for (Case c : cases) {
        qvReverseBytes(c.in.data(), c.in.size());
        EXPECT_EQ(c.in, c.out);
    }
}

namespace {

// A table whose columns have the given names.
struct NamedTable {
    // Owns the name text; each column's name points into these strings, so this vector must not
    // change size after construction.
    std::vector<std::string> names;
    std::vector<col_def> cols;
    file_def def{};
    // cols is sized in the initialiser list so its element addresses are fixed before def.cols
    // takes cols.data(); a copy of a NamedTable would still point into the original's vectors.
    explicit NamedTable(std::vector<std::string> columnNames) : names(std::move(columnNames)), cols(names.size())
    {
        for (size_t i = 0; i < names.size(); ++i) {
            cols[i] = col_def{};
            cols[i].name = &names[i][0];
        }
        def.num_cols = static_cast<int16_t>(cols.size());
        def.cols = cols.data();
    }
};

// Formats value as a column of the given type whose binary length is the string's size; "NULL" is
// the text printed for a null value, as the null case below shows, and the result is read up to
// its first NUL.
std::string formatted(const std::string& value, int mode, int16_t type = 0)
{
    col_def col{};
    col.data_type = type;
    col.bin_len = static_cast<uint32_t>(value.size());
    char out[QV_COL_TEXT_MAX];
    qvOutputColASCIIFormat(value.data(), out, &col, "NULL", "INVALID", mode, 0, 0);
    return out;
}

} // namespace

TEST(Tabutl, ColumnLookupsTryExactThenCaseThenDashes)
{
    // "order_id" and "ORDER_ID" differ only in case, so finding "ORDER_ID" at 2 and not at 1 shows
    // that an exact match wins over a case-insensitive one.
    NamedTable t({"ID", "order_id", "ORDER_ID", "Name"});
    EXPECT_EQ(qvFindColIndexFromName(&t.def, "ORDER_ID"), 2);
    // "name" has no exact match and falls back to "Name" by case.
    EXPECT_EQ(qvFindColIndexFromName(&t.def, "name"), 3);
    EXPECT_EQ(qvFindColIndexFromName(&t.def, "missing"), -1);
    // A writable array, because the lookup rewrites dashes to underscores in the caller's buffer,
    // as the next check shows.
    char dashed[] = "ORDER-ID";
    EXPECT_EQ(qvFindColIndexFromNameWithSub(&t.def, dashed), 2);
    EXPECT_STREQ(dashed, "ORDER_ID");

    // Columns taken by the source mapping are skipped; the flag tells how it matched.
    int32_t mapped[4] = {0, 0, 1, 0};
    // Column 2 is marked as taken, so "ORDER_ID" falls back to the case-insensitive match at 1 and
    // the flag reports 0; "Name" matches exactly and reports 1.
    t.def.source_mapped = mapped;
    int32_t exact = -1;
    EXPECT_EQ(qvFindUniqueColIndexFromName(&t.def, "ORDER_ID", &exact), 1);
    EXPECT_EQ(exact, 0);
    EXPECT_EQ(qvFindUniqueColIndexFromName(&t.def, "Name", &exact), 3);
    EXPECT_EQ(exact, 1);

    // Key columns 0 and 3 with lengths 10 and 5: the key length is their sum, 10 + 5 = 15, and
    // column 1 is not part of the key.
    int16_t keys[2] = {0, 3};
    t.def.keys = keys;
    t.def.num_key_cols = 2;
    t.cols[0].ext_len = 10;
    t.cols[3].ext_len = 5;
    EXPECT_EQ(qvPartOfKey(3, &t.def), 1);
    EXPECT_EQ(qvPartOfKey(1, &t.def), 0);
    EXPECT_EQ(qvGetPkLength(&t.def), 15);
    // Differing leading qualifiers and different case still match when the third argument is 1;
    // with 0 the same pair does not.
    EXPECT_EQ(qvMatchTableNames("CAT.SCH.Orders", "x.ORDERS", 1), 1);
    EXPECT_EQ(qvMatchTableNames("CAT.SCH.Orders", "x.ORDERS", 0), 0);
}

TEST(Tabutl, ColumnDataComparesNumbersByValueAndTextByBytes)
{
    // Numeric pairs compare by value, so "1.0" equals "1" and "2" sorts before "10"; as text,
    // "1.0" sorts after its prefix "1", and empty text sorts before any text.
    struct Case {
        const char *a, *b;
        int numeric;
        int expected;
    } cases[] = {
        {"1.0", "1", 1, 0}, {"1.0", "1", 0, 1}, {"abc", "abc", 0, 0}, {"2", "10", 1, -1},
        {"", "", 1, 0},     {"", "x", 0, -1},   {"x", "", 0, 1},
    };
    for (const Case& c : cases) {
        col_def a{}, b{};
        a.io.data_ptr = const_cast<char*>(c.a);
        a.io.bytes_retrieved = static_cast<int32_t>(std::strlen(c.a));
        b.io.data_ptr = const_cast<char*>(c.b);
        b.io.bytes_retrieved = static_cast<int32_t>(std::strlen(c.b));
        a.is_numeric = b.is_numeric = c.numeric;
        EXPECT_EQ(qvCompareColumnData(&a, &b), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(Tabutl, TextValuesAreQuotedByMode)
{
    // Mode 1 wraps the value in single quotes and doubles embedded ones, mode 2 turns them into
    // spaces and mode 3 leaves them; trailing spaces are dropped, and empty or all-blank text in
    // mode 1 becomes a quoted single space. Mode 4 escapes <, " and & but keeps '.
    struct Case {
        std::string value;
        int mode;
        std::string expected;
    } cases[] = {
        {"O'Brien   ", 1, "'O''Brien'"},
        {"O'Brien   ", 2, "'O Brien'"},
        {"O'Brien   ", 3, "O'Brien"},
        {"a<b", 4, "a&lt;b"},
        {"\"x\" & 'y'", 4, "&quot;x&quot; &amp; 'y'"},
        {"", 1, "' '"},
        {"   ", 1, "' '"},
        {"ab", 3, "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatted(c.value, c.mode), c.expected) << c.value << " mode " << c.mode;
}

TEST(Tabutl, NullLobBinaryAndNumberValues)
{
    char out[QV_COL_TEXT_MAX];
    col_def nullable{};
    // With the column's null flag set, this input is read as null: the formatted call gives the
    // null text and the plain call returns -1.
    nullable.null = 1;
    nullable.bin_len = 2;
    const unsigned char isNull[] = {0xFF, 0xFF, 'a', 'b'};
    qvOutputColASCIIFormat(isNull, out, &nullable, "NULL", "BAD", 1, 0, 0);
    EXPECT_STREQ(out, "NULL");
    EXPECT_EQ(qvOutputColASCII(isNull, out, &nullable), -1);

    col_def lob{};
    // A LOB held in memory prints a fixed note instead of its data.
    lob.io.lob_in_mem = 1;
    qvOutputColASCIIFormat("x", out, &lob, "NULL", "BAD", 1, 0, 0);
    EXPECT_STREQ(out, "(LOB too long)");

    col_def binary{};
    binary.data_type = 1;
    binary.bin_len = 2;
    // Binary input prints as lowercase hex with a 0x prefix, one pair per byte: 0x0A, 0xFF gives
    // "0x0aff".
    binary.binary_input = 1;
    const unsigned char bytes[] = {0x0A, 0xFF};
    qvOutputColASCIIFormat(bytes, out, &binary, "NULL", "BAD", 1, 0, 0);
    EXPECT_STREQ(out, "0x0aff");

    col_def integer{};
    integer.data_type = 132;
    integer.bin_len = 4;
    // Scale 2 puts the decimal point two digits from the right, so -1234 gives "-12.34"; the call
    // returns 1 and records the text's length, 6, in mapped_char_len.
    integer.scale = 2;
    const int32_t value = -1234;
    EXPECT_EQ(qvOutputColASCII(&value, out, &integer), 1);
    EXPECT_STREQ(out, "-12.34");
    EXPECT_EQ(integer.mapped_char_len, 6);
}

TEST(Tabutl, NamesAreQuotedAndComposed)
{
    char out[64];
    // With the fourth argument 1, each dot-separated part is quoted on its own; the return is the
    // output length, 7 for "a"."b" with its quotes.
    EXPECT_EQ(qvGetQuotedStr("a.b", out, sizeof out, 1, '"'), 7);
    EXPECT_STREQ(out, "\"a\".\"b\"");
    // An embedded quote is doubled, so a"b becomes 6 characters.
    EXPECT_EQ(qvGetQuotedStr("a\"b", out, sizeof out, 0, '"'), 6);
    EXPECT_STREQ(out, "\"a\"\"b\"");
    // Text already wrapped in quotes is kept as it is, length 6.
    EXPECT_EQ(qvGetQuotedStr("\"done\"", out, sizeof out, 0, '"'), 6);
    // Size 5 cannot hold the 6-character result; the call returns -1 and leaves a truncated "ab"
    // in quotes whose terminator fills the fifth byte.
    EXPECT_EQ(qvGetQuotedStr("abcdef", out, 5, 0, '"'), -1);
    EXPECT_STREQ(out, "\"ab\"");
    // A null catalog gives a two-part name; when one is given, all three parts are quoted and
    // joined by dots.
    EXPECT_STREQ(qvComposeObjectName(nullptr, "s", "t", out), "\"s\".\"t\"");
    EXPECT_STREQ(qvComposeObjectName("c", "s", "t", out), "\"c\".\"s\".\"t\"");
    EXPECT_STREQ(qvDelimitName("a\"b", out), "\"a\"\"b\"");
}

TEST(Tabutl, UniqueKeyStatusEntriesRaiseTheirWarnings)
{
    file_def table{};
    // The status list is an element array of qvUniqueKeyStatus records; each entry added below
    // raises one message, in list order.
    table.uk_status = TABUTL_arrayCreate(sizeof(qvUniqueKeyStatus), 0, 4);
    const struct {
        uint32_t status;
    } entries[] = {{QV_UK_NONE}, {QV_UK_VIRTUAL_COLUMNS | QV_UK_FUNCTION_INDEX}, {QV_UK_USER_TYPES}};
    for (const auto& e : entries) {
        auto* entry = static_cast<qvUniqueKeyStatus*>(TABUTL_arrayNewElement(table.uk_status, nullptr));
        std::strcpy(entry->table_name, "S.T");
        std::strcpy(entry->key_name, "UK1");
        entry->status = e.status;
    }
    RaisedMessages raised;
    qvIssueUniqueKeyStatusWarnings(&table);
    // One message per entry: the no-key entry gives 869 and each unusable-key entry gives 1451,
    // with the two flags of the second entry sharing one message.
    EXPECT_EQ(raised.numbers(), (std::vector<int>{869, 1451, 1451}));
    EXPECT_NE(raised.all().size(), 0u);
    std::string texts;
    for (const auto& m : raised.all())
        texts += m.second + "|";
    EXPECT_NE(texts.find("No unique key is defined for table S.T. All viable columns"), std::string::npos) << texts;
    EXPECT_NE(texts.find("Unique key UK1 cannot be used due to the inclusion of virtual columns and function-based "
                         "index column."),
              std::string::npos)
        << texts;
    EXPECT_NE(texts.find("Unique key UK1 cannot be used due to the inclusion of user-defined datatypes."),
              std::string::npos)
        << texts;
    // With this object type no warning is raised; a fresh collector is used so the earlier
    // messages do not count.
    table.object_type = 102;
    RaisedMessages none;
    qvIssueUniqueKeyStatusWarnings(&table);
    EXPECT_TRUE(none.numbers().empty());
    TABUTL_arrayDispose(table.uk_status);
}
