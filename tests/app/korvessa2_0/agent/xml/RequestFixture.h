#pragma once
// Request documents for the builder tests: a compare pair with every list
// filled, and the comparison of a built document with a golden file beside
// the tests (byte for byte; the file's one final line feed is not part of it).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/korvessa2_0/agent/channel/DynBuf.h"
#include "app/korvessa2_0/agent/xml/IpcXml.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/agent/channel/AgentRequest.h"

inline std::string serializedText(IpcXml& doc)
{
    DynBuf buffer;
    EXPECT_TRUE(doc.serialize(buffer, 0));
    if (buffer.length <= 0)
        return "";
    EXPECT_EQ('\0', buffer.data[buffer.length - 1]);
    return std::string(buffer.data, size_t(buffer.length - 1));
}

// The serialised text without the line breaks and indentation between
// elements, for short expectations written inline.
inline std::string flatText(IpcXml& doc)
{
    std::string text = serializedText(doc), flat;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && i > 0 && text[i - 1] == '>') {
            while (i + 1 < text.size() && text[i + 1] == ' ')
                ++i;
            continue;
        }
        flat += text[i];
    }
    return flat;
}

inline std::string goldenText(const std::string& name)
{
    std::ifstream in(std::string(KORV_REQUEST_GOLDEN) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing golden file " << name;
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

#define EXPECT_GOLDEN(name, doc) EXPECT_EQ(goldenText(name), serializedText(doc)) << "golden " << (name)

inline QVColumn formattedColumn(const char* name, QVFormat::Format format, int32_t precision = -1, int32_t scale = -1,
                                const char* timezone = "")
{
    QVColumn column(name);
    column.setFormat(format);
    column.setPrecision(precision);
    column.setScale(scale);
    column.setTimezone(timezone);
    return column;
}

// A pair SRC: CAT.S.T (key index PK_T) against TARG: (no catalog) TS.TT, with
// one key, one hashed and one compared column pair.
inline QVComparePair filledPair()
{
    QVComparePair pair;
    pair.setSrcCatalogName("CAT");
    pair.setSrcSchemaName("S");
    pair.setSrcTableName("T");
    pair.setSrcPkeyName("PK_T");
    pair.setTargSchemaName("TS");
    pair.setTargTableName("TT");
    pair.getKeyColumnPairs().append(
        QVColumnPair(formattedColumn("ID", QVFormat::Number, 10, 0), formattedColumn("TID", QVFormat::Number, 10, 0)));
    pair.getHashColumnPairs().append(
        QVColumnPair(formattedColumn("NAME", QVFormat::String), formattedColumn("TNAME", QVFormat::StringEn)));
    pair.getLiteralColumnPairs().append(QVColumnPair(formattedColumn("AT", QVFormat::TimeStampTZ, -1, 6, "UTC"),
                                                     formattedColumn("TAT", QVFormat::TimeStamp, -1, 3)));
    return pair;
}
