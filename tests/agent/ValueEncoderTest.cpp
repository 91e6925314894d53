// Canonical value encodings and the order-preserving sort keys.
#include "agent/ValueEncoder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "agent/TypeTable.h"

namespace {

// The length comes from strlen, so these helpers cannot hold embedded NULs. The blob case below
// builds its SqlValue directly for that reason.
SqlValue text(const char* s)
{
    return SqlValue{SQLITE_TEXT, 0, 0, s, int32_t(strlen(s))};
}
// Integer and real values leave the text pointer null and the length zero, filling only the field
// that matches their storage class.
SqlValue integer(int64_t v)
{
    return SqlValue{SQLITE_INTEGER, v, 0, nullptr, 0};
}
SqlValue real(double v)
{
    return SqlValue{SQLITE_FLOAT, 0, v, nullptr, 0};
}

// One encoding case: the input, the target format, whether trailing blanks are trimmed, whether
// encoding should succeed, and the expected output bytes.
struct Case {
    const char* what;
    SqlValue value;
    QVFormat::Format format;
    bool truncate;
    bool ok;
    std::string expected; // "<null>" for a null
};

TEST(ValueEncoder, EncodesByFormat)
{
    // Number output is normalized for sign, leading and trailing zeros and exponents: -25E-4
    // becomes -0.0025 and -0.000 becomes 0. DecFloat instead keeps exponent form, as in 1e+30.
    const Case cases[] = {
        {"integer as number", integer(-42), QVFormat::Number, false, true, "-42"},
        {"trailing zeros dropped", text("1.50"), QVFormat::Number, false, true, "1.5"},
        {"leading zeros and plus", text("+007.0"), QVFormat::Number, false, true, "7"},
        {"negative zero", text("-0.000"), QVFormat::Number, false, true, "0"},
        {"fraction below one", text(".05"), QVFormat::Number, false, true, "0.05"},
        {"exponent written out", text("1.5e3"), QVFormat::Number, false, true, "1500"},
        {"negative exponent", text("-25E-4"), QVFormat::Number, false, true, "-0.0025"},
        {"real from shortest digits", real(0.1), QVFormat::Number, false, true, "0.1"},
        {"large real", real(1e21), QVFormat::Number, false, true, "1000000000000000000000"},
        {"not a number", text("12a"), QVFormat::Number, false, false, ""},
        {"empty text as number", text(""), QVFormat::Number, false, false, ""},
        {"dec_float of text", text("1.50"), QVFormat::DecFloat, false, true, "1.5"},
        {"dec_float exponent", real(1e30), QVFormat::DecFloat, false, true, "1e+30"},
        {"dec_float hex refused", text("0x10"), QVFormat::DecFloat, false, false, ""},
        {"float bytes", real(1.0), QVFormat::Float, false, true, std::string("\x3f\xf0\0\0\0\0\0\0", 8)},
        {"float negative zero", real(-0.0), QVFormat::Float, false, true, std::string(8, '\0')},
        {"string trimmed", text("abc  "), QVFormat::String, true, true, "abc"},
        {"string kept", text("abc  "), QVFormat::String, false, true, "abc  "},
        {"string_en empty is null", text(""), QVFormat::StringEn, false, true, "<null>"},
        {"string_en blanks trimmed to null", text("  "), QVFormat::StringEn, true, true, "<null>"},
        {"string of integer", integer(5), QVFormat::String, false, true, "5"},
        {"timestamp from date", text("2024-02-03"), QVFormat::TimeStamp, false, true, "2024-02-03 00:00:00.000000"},
        {"timestamp with T and millis", text("2024-02-03T04:05:06.789"), QVFormat::TimeStamp, false, true,
         "2024-02-03 04:05:06.789000"},
        {"timestamp without seconds", text("2024-02-03 04:05"), QVFormat::DateTime, false, true,
         "2024-02-03 04:05:00.000000"},
        {"date drops the time", text("2024-02-03 04:05:06"), QVFormat::Date, false, true, "2024-02-03"},
        {"bad timestamp", text("03/02/2024"), QVFormat::TimeStamp, false, false, ""},
        {"number as timestamp", integer(20240203), QVFormat::TimeStamp, false, false, ""},
        {"blob bytes", SqlValue{SQLITE_BLOB, 0, 0, "a\0b", 3}, QVFormat::Blob, false, true, std::string("a\0b", 3)},
        {"null", SqlValue{SQLITE_NULL, 0, 0, nullptr, 0}, QVFormat::Number, false, true, "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        bool isNull = false;
        bool ok = encodeValue(c.value, c.format, c.truncate, out, &isNull);
        // ASSERT ends the whole test at the first case whose success flag differs, because the
        // output of a failed encoding is never compared.
        ASSERT_EQ(ok, c.ok);
        if (!ok)
            continue;
        // A null result is compared as the "<null>" marker. Empty text as StringEn yields null,
        // while empty text as Number fails instead.
        EXPECT_EQ(isNull ? std::string("<null>") : out, c.expected);
    }
}

TEST(ValueEncoder, NumberSortKeysFollowNumericOrder)
{
    // The values are listed in ascending numeric order. They include negatives whose longer
    // magnitude must sort lower, and a 20-digit integer beyond the signed 64-bit range.
    const char* ascending[] = {"-1000", "-10.5",  "-10.25", "-10",  "-1.5", "-0.001",
                               "0",     "0.0001", "0.01",   "0.5",  "1",    "1.5",
                               "1.52",  "9",      "10",     "10.5", "100",  "12345678901234567890"};
    std::vector<std::string> keys;
    for (const char* v : ascending) {
        std::string canonical, key;
        // Keys are built from the canonical form, so canonicalDecimal must accept every entry
        // before its key is made.
        ASSERT_TRUE(canonicalDecimal(v, strlen(v), canonical)) << v;
        sortKeyOfEncoded(QVFormat::Number, canonical.data(), canonical.size(), key);
        keys.push_back(key);
    }
    // Adjacent keys compared as plain byte strings must follow numeric order. For example, -10.5
    // must come before -10.25 even though 10.5 has the larger magnitude.
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_LT(keys[i - 1], keys[i]) << ascending[i - 1] << " < " << ascending[i];
}

TEST(ValueEncoder, FloatSortKeysFollowNumericOrder)
{
    // The values cover both signs, tiny and huge magnitudes, and zero. Negative doubles are where
    // comparing raw IEEE bytes gets the order wrong.
    double ascending[] = {-1e300, -2.5, -1e-300, 0.0, 1e-300, 2.5, 1e300};
    std::vector<std::string> keys;
    for (double d : ascending) {
        std::string encoded, key;
        bool isNull;
        ASSERT_TRUE(encodeValue(real(d), QVFormat::Float, false, encoded, &isNull));
        sortKeyOfEncoded(QVFormat::Float, encoded.data(), encoded.size(), key);
        keys.push_back(key);
    }
    // Checking is_sorted over all keys gives the same result as comparing adjacent pairs, but it
    // does not say which pair failed.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(TypeTable, DeclaredTypesMapToOneTypeAndFormat)
{
    // Each case gives the expected name, typenum, format, precision and scale. -1 means the
    // mapping keeps no value: CHAR(5) keeps 5, while VARCHAR(20) keeps nothing.
    struct TypeCase {
        const char* declared;
        const char* name;
        int typenum;
        QVFormat::Format format;
        int precision;
        int scale;
    } cases[] = {
        {"INTEGER", "NUMBER", 2, QVFormat::Number, -1, -1},
        {"bigint", "NUMBER", 2, QVFormat::Number, -1, -1},
        {"DECIMAL(10, 2)", "NUMBER", 2, QVFormat::Number, 10, 2},
        {"REAL", "BINARY DOUBLE", 8, QVFormat::Float, -1, -1},
        {"double precision", "BINARY DOUBLE", 8, QVFormat::Float, -1, -1},
        {"CHAR(5)", "CHAR", 12, QVFormat::String, 5, -1},
        {"VARCHAR(20)", "VARCHAR2", 3001, QVFormat::String, -1, -1},
        {"", "VARCHAR2", 3001, QVFormat::String, -1, -1},
        {"DATE", "DATE", 93, QVFormat::TimeStamp, -1, -1},
        {"DATETIME", "TIMESTAMP", 93, QVFormat::TimeStamp, -1, -1},
        {"BLOB", "BLOB", 2004, QVFormat::Blob, -1, -1},
        {"CLOB", "CLOB", 2005, QVFormat::Clob, -1, -1},
    };
    // Matching ignores case (bigint, double precision), and an empty declared type falls back to
    // VARCHAR2. DATE and DATETIME share typenum 93 but keep different names.
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.declared);
        ColumnType t = columnTypeOf(c.declared);
        // Name, typenum and format are read through t.type, while precision and scale are stored
        // on the ColumnType itself.
        EXPECT_STREQ(t.type->name, c.name);
        EXPECT_EQ(t.type->typenum, c.typenum);
        EXPECT_EQ(t.type->format, c.format);
        EXPECT_EQ(t.precision, c.precision);
        EXPECT_EQ(t.scale, c.scale);
    }
}

} // namespace
