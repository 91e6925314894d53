// Agent request documents: building, serialising, parsing, pseudo-catalogs.
#include "app/korvessa2_0/agent/xml/IpcXml.h"

#include <cstring>
#include <gtest/gtest.h>

#include "app/korvessa2_0/agent/channel/DynBuf.h"
#include "app/korvessa2_0/agent/xml/IpcXmlImp.h"

namespace {

// Serialises and checks the buffer's contract: a positive length that counts one final NUL, with
// no earlier NUL (strlen equals length - 1). The returned text leaves out the NUL.
std::string serialized(IpcXmlImp& doc, DYNBUF& buffer)
{
    EXPECT_TRUE(doc.serialize(buffer, 0));
    EXPECT_GT(buffer.length, 0);
    // Stops before the indexing below when serialisation wrote nothing.
    if (buffer.length <= 0)
        return "";
    EXPECT_EQ(buffer.data[buffer.length - 1], '\0');
    EXPECT_EQ(std::strlen(buffer.data), size_t(buffer.length - 1));
    return std::string(buffer.data, size_t(buffer.length - 1));
}

TEST(IpcXmlSerialize, AttributesInOrderWithoutDeclaration)
{
    IpcXmlImp doc;
    // An Attribute after EndElement applies to the root again, so after="child" is expected on IPC
    // and not on table. Attributes keep the order in which they were streamed.
    doc << IpcXml::Document("IPC") << IpcXml::Attribute("type", "rqst-x") << IpcXml::Element("table")
        << IpcXml::Attribute("num-bufs", 10) << IpcXml::Attribute("x", -5) << IpcXml::EndElement()
        << IpcXml::Attribute("after", "child") << IpcXml::EndDocument();
    DynBuf buffer;
    std::string text = serialized(doc, buffer);
    EXPECT_EQ(text.rfind("<IPC type=", 0), 0u) << text;
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
    EXPECT_NE(text.find("<IPC type=\"rqst-x\" after=\"child\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<table num-bufs=\"10\" x=\"-5\"/>"), std::string::npos) << text;
    EXPECT_EQ(doc.getRoot(), nullptr); // serialising consumes the document
}

TEST(IpcXmlSerialize, NullNamesGetPlaceholders)
{
    IpcXmlImp doc;
    doc << IpcXml::Document(nullptr) << IpcXml::Element(nullptr)
        << IpcXml::Attribute(nullptr, static_cast<const char*>(nullptr)) << IpcXml::EndElement()
        << IpcXml::EndDocument();
    DynBuf buffer;
    std::string text = serialized(doc, buffer);
    // Each null name is replaced by a placeholder, and the null value becomes an empty string.
    EXPECT_NE(text.find("<EmptyDocument>"), std::string::npos) << text;
    EXPECT_NE(text.find("<EmptyElement EmptyAttribute=\"\"/>"), std::string::npos) << text;
}

TEST(IpcXmlSerialize, MarkupInValuesIsEscaped)
{
    IpcXmlImp doc;
    doc << IpcXml::Document("IPC") << IpcXml::Attribute("where", "a<b & c=\"d\"") << IpcXml::EndDocument();
    DynBuf buffer;
    std::string text = serialized(doc, buffer);
    IpcXmlImp back;
    // Round trip: the serialised text is parsed back and the attribute read through libxml2. An
    // exact match shows that <, & and quotes were escaped. xmlGetProp returns a copy, released
    // with xmlFree.
    ASSERT_TRUE(back.parseBuffer(buffer)) << text;
    xmlChar* value = xmlGetProp(back.getRoot(), BAD_CAST "where");
    EXPECT_STREQ(reinterpret_cast<char*>(value), "a<b & c=\"d\"");
    xmlFree(value);
}

TEST(IpcXmlSerialize, SmallBufferIsMadeAnewAndLongTextGetsItsSize)
{
    IpcXmlImp doc;
    doc << IpcXml::Document("IPC") << IpcXml::Attribute("type", "short") << IpcXml::EndDocument();
    DynBuf buffer(100);
    std::string text = serialized(doc, buffer);
    // The 100-byte buffer gives way to one of 2000 bytes. Its length is the text plus its NUL.
    EXPECT_EQ(buffer.capacity(), 2000);
    EXPECT_EQ(buffer.length, int32_t(text.size() + 1));

    // A reserve asks for that much more room.
    DynBuf withTrailer;
    // Serialising consumed the earlier document, so a new one is streamed into the same object.
    doc << IpcXml::Document("IPC") << IpcXml::EndDocument();
    ASSERT_TRUE(doc.serialize(withTrailer, 500));
    // A reserve of 500 asks for that much extra room: 2000 + 500 = 2500.
    EXPECT_EQ(withTrailer.capacity(), 2500);

    DynBuf big;
    // A 3000-character value makes the text longer than 2000. The capacity is then exactly the
    // text plus NUL, and the buffer is full.
    doc << IpcXml::Document("IPC") << IpcXml::Attribute("where", std::string(3000, 'w').c_str())
        << IpcXml::EndDocument();
    std::string longText = serialized(doc, big);
    EXPECT_EQ(big.capacity(), int32_t(longText.size() + 1));
    EXPECT_EQ(big.length, big.capacity());
    EXPECT_FALSE(DYNBUF_isOverrun(&big));
    // Appending to the full buffer must still succeed, and the trailer must land right after the
    // text's NUL.
    ASSERT_GE(DYNBUF_append(&big, "trailer", 7), 0); // the caller's binary trailer
    EXPECT_EQ(std::string(big.data + big.length - 7, 7), "trailer");
}

TEST(IpcXmlSerialize, NothingToSerializeWithoutDocument)
{
    IpcXmlImp doc;
    DynBuf buffer;
    // With no Document streamed, serialize fails and the length stays 0.
    EXPECT_FALSE(doc.serialize(buffer, 0));
    EXPECT_EQ(buffer.length, 0);
}

TEST(IpcXmlParse, WellFormedAndBrokenTexts)
{
    // Only the well-formed text parses. Bare text, an unclosed root and an empty string fail, and
    // each failure leaves no root.
    struct Case {
        const char* text;
        bool parses;
    } cases[] = {
        {"<IPC code=\"0\"><agent-info/></IPC>", true},
        {"IPC", false},
        {"<IPC>", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IpcXml doc;
        EXPECT_EQ(doc.parse(c.text), c.parses);
        if (c.parses)
            EXPECT_STREQ(reinterpret_cast<const char*>(doc.getRoot()->name), "IPC");
        else
            EXPECT_EQ(doc.getRoot(), nullptr);
    }
}

TEST(IpcXmlParse, FailedParseDropsTheEarlierDocument)
{
    IpcXml doc;
    ASSERT_TRUE(doc.parse("<IPC code=\"0\"/>"));
    // A failed parse does not keep the tree from the earlier successful one.
    EXPECT_FALSE(doc.parse("<IPC>"));
    EXPECT_EQ(doc.getRoot(), nullptr);
}

TEST(IpcXmlParse, BufferTextEndsAtNulOrLength)
{
    // The text ends at its NUL; the binary trailer behind it is not parsed.
    const char withTrailer[] = "<IPC code=\"0\"/>\0\x01\x02<junk";
    DYNBUF view{};
    // The length leaves out the literal's own final NUL. The NUL inside still ends the text, so
    // the bytes after it never reach the parser.
    DYNBUF_point(&view, const_cast<char*>(withTrailer), int32_t(sizeof withTrailer - 1));
    IpcXml doc;
    EXPECT_TRUE(doc.parseBuffer(view));

    // Without a NUL the text ends at the buffer's length: the bytes behind
    // it are never read.
    const char noNul[] = "<IPC code=\"0\"/><IPC";
    // 15 is exactly the length of <IPC code="0"/>, so the second <IPC is out of range. At 14 the
    // closing > is cut off and the parse fails.
    DYNBUF_point(&view, const_cast<char*>(noNul), 15);
    EXPECT_TRUE(doc.parseBuffer(view));
    DYNBUF_point(&view, const_cast<char*>(noNul), 14);
    EXPECT_FALSE(doc.parseBuffer(view));

    DYNBUF empty{};
    // A zero-initialised buffer has no text, so parsing fails.
    EXPECT_FALSE(doc.parseBuffer(empty));
}

TEST(PseudoCatalog, NamesAndAgentCatalog)
{
    // Matching is exact and case-sensitive. Null, a different case, or a name without the three
    // dots does not match.
    EXPECT_TRUE(isSqlMpCatalog("SQL/MP..."));
    EXPECT_FALSE(isSqlMpCatalog("sql/mp..."));
    EXPECT_FALSE(isSqlMpCatalog(nullptr));
    EXPECT_TRUE(isEnscribeCatalog("Enscribe..."));
    EXPECT_FALSE(isEnscribeCatalog("Enscribe"));
    EXPECT_STREQ(enscribeCatalogName(), "Enscribe...");

    struct Case {
        const char* catalog;
        const char* agentCatalog;
    } cases[] = {
        {nullptr, ""},
        {"SQL/MP...", "Enscribe..."},
        {"sql/mp...", "sql/mp..."},
        {"Enscribe...", "Enscribe..."},
        {"\\SYS.$DATA", "\\SYS.$DATA"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(toAgentCatalog(c.catalog), c.agentCatalog);
}

} // namespace
