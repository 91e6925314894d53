// XML document utilities: building and dumping, parsing with the first error
// captured, path lookups, XPath selections and parameter maps.
#include "app/korvessa/xmlutl.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "TempDir.h"
#include "qvlib/qvstd/memutl.h"

namespace {

// Passes a null document, a null buffer and zero capacity, so XMLUTL_dumpNode allocates the text
// itself. The caller frees it with qvFree, and a null result reads as an empty string.
std::string dump(xmlNodePtr node)
{
    char* text = nullptr;
    int32_t capacity = 0;
    XMLUTL_dumpNode(nullptr, node, &text, 0, &capacity);
    std::string s = text ? text : "";
    qvFree(text);
    return s;
}

TEST(XmlutlBuild, RequestDocumentDumpsAsBuilt)
{
    XMLUTL_DOC doc;
    ASSERT_EQ(XMLUTL_newDocument("request", &doc), 1);
    EXPECT_EQ(doc.xpath, nullptr);
    xmlNodePtr table = XMLUTL_newChild(doc.root, "table");
    // The ampersand and the angle brackets in the value come out as entities in the dump.
    XMLUTL_newProp(table, "name", "ORDERS & <lines>");
    // Boolean properties are written as "y" for nonzero and "n" for zero, as the expected dump
    // shows.
    XMLUTL_newBoolProp(table, "keyed", 1);
    XMLUTL_newBoolProp(table, "hashed", 0);
    XMLUTL_newLongProp(table, "rows", -42);
    XMLUTL_newInt64Prop(table, "bytes", 9000000000LL);
    // setProp replaces the existing "rows" value where it stands. The dump keeps rows in its first
    // position with the new text 43.
    XMLUTL_setProp(table, "rows", "43");
    XMLUTL_addComment(doc.root, "made by %s", "test");
    // With a null document, children are indented four spaces and the closing tag two spaces, as
    // this expected text fixes.
    EXPECT_EQ(
        dump(doc.root),
        "<request>\n"
        "    <table name=\"ORDERS &amp; &lt;lines&gt;\" keyed=\"y\" hashed=\"n\" rows=\"43\" bytes=\"9000000000\"/>\n"
        "    <!--made by test-->\n"
        "  </request>");
    XMLUTL_freeDocument(&doc);
    // freeDocument leaves doc.doc null after freeing.
    EXPECT_EQ(doc.doc, nullptr);
}

TEST(XmlutlDump, ReallocatesOnlyWhenTheTextDoesNotFit)
{
    XMLUTL_DOC doc;
    // Nine characters and the terminator fill ten bytes exactly, so a ten-byte buffer is already
    // large enough.
    XMLUTL_newDocument("abcdef", &doc); // dumps as "<abcdef/>", 9 characters
    char* text = static_cast<char*>(qvMalloc(10));
    int32_t capacity = 0;
    ASSERT_EQ(XMLUTL_dumpNode(doc.doc, doc.root, &text, 10, &capacity), 1);
    // The capacity reported back is the size passed in when the text fits.
    EXPECT_EQ(capacity, 10);
    EXPECT_STREQ(text, "<abcdef/>");
    qvFree(text);

    text = static_cast<char*>(qvMalloc(11));
    char* given = text;
    ASSERT_EQ(XMLUTL_dumpNode(doc.doc, doc.root, &text, 11, &capacity), 1);
    EXPECT_EQ(capacity, 11);
    // A buffer that is large enough is kept: the pointer after the call is the one given.
    EXPECT_EQ(text, given);
    EXPECT_STREQ(text, "<abcdef/>");
    qvFree(text);
    XMLUTL_freeDocument(&doc);
}

TEST(XmlutlParse, FirstErrorRecordsItsLineAndText)
{
    const char text[] = "<a>\n  <b/>\n  <c></d>\n</a>\n";
    XMLUTL_PARSE_ERROR err;
    EXPECT_EQ(XMLUTL_parseMemory(text, int32_t(strlen(text)), &err), nullptr);
    EXPECT_GE(err.errorCount, 1);
    // Line numbers count from 1.
    EXPECT_EQ(err.line, 3);
    ASSERT_NE(err.lineStart, nullptr);
    EXPECT_EQ(std::string(err.lineStart, size_t(err.lineLength)), "  <c></d>");
    EXPECT_NE(std::string(err.message).find("mismatch"), std::string::npos) << err.message;
}

TEST(XmlutlParse, TextThatIsNotXml)
{
    const char text[] = "not xml at all";
    XMLUTL_PARSE_ERROR err;
    EXPECT_EQ(XMLUTL_parseMemory(text, int32_t(strlen(text)), &err), nullptr);
    EXPECT_GE(err.errorCount, 1);
    EXPECT_EQ(err.line, 1);
    EXPECT_EQ(std::string(err.lineStart, size_t(err.lineLength)), "not xml at all");
}

// A UTF-16 text is converted before parsing, and the converted copy is
// longer than the caller's bytes: the error line is still looked up in the
// caller's text and within its length. The text sits in a buffer of exactly
// its size so that a read past it shows under AddressSanitizer.
TEST(XmlutlParse, ErrorLineOfAConvertedTextStaysWithinTheGivenLength)
{
    // A little-endian byte order mark and ten characters that take 3 bytes
    // each in UTF-8: 22 bytes that are not XML.
    std::vector<char> text = {'\xFF', '\xFE'};
    // Each pair of bytes is one UTF-16 unit with the low byte first. The two-byte mark plus ten
    // units gives 22 bytes.
    for (int i = 0; i < 10; ++i) {
        text.push_back('\x00');
        text.push_back('\x4E');
    }
    ASSERT_EQ(text.size(), 22u);
    // The heap copy has exactly the text's size and no terminator, so any read past the last byte
    // leaves the allocation.
    std::unique_ptr<char[]> exact(new char[text.size()]);
    memcpy(exact.get(), text.data(), text.size());
    XMLUTL_PARSE_ERROR err;
    EXPECT_EQ(XMLUTL_parseMemory(exact.get(), int32_t(text.size()), &err), nullptr);
    EXPECT_GE(err.errorCount, 1);
    ASSERT_NE(err.lineStart, nullptr);
    // Together with the next check, the error line must lie inside the caller's 22 bytes, not
    // inside the longer converted copy.
    EXPECT_GE(err.lineStart, exact.get());
    EXPECT_LE(err.lineStart + err.lineLength, exact.get() + text.size());
}

TEST(XmlutlParse, WellFormedReplyParses)
{
    const char text[] =
        "<reply><table-description><columns count='3' bytes='12345678901'/></table-description></reply>";
    XMLUTL_PARSE_ERROR err;
    xmlDocPtr doc = XMLUTL_parseMemory(text, int32_t(strlen(text)), &err);
    ASSERT_NE(doc, nullptr);
    // A successful parse reports zero errors.
    EXPECT_EQ(err.errorCount, 0);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // The leading slash starts the path at the root's children, not at the root itself.
    xmlNodePtr columns = XMLUTL_findChild(root, "/table-description/columns");
    ASSERT_NE(columns, nullptr);
    int count = 0;
    int64_t bytes = 0;
    // The getters return 1 when the attribute is found and 0 when it is absent. An absent
    // attribute leaves the output variable unchanged, as 77 shows below.
    EXPECT_EQ(XMLUTL_getIntAttribute(columns, "count", &count), 1);
    EXPECT_EQ(count, 3);
    // 12345678901 is outside the 32-bit range, so only the 64-bit getter can read it.
    EXPECT_EQ(XMLUTL_getInt64Attribute(columns, "bytes", &bytes), 1);
    EXPECT_EQ(bytes, 12345678901LL);
    int untouched = 77;
    EXPECT_EQ(XMLUTL_getIntAttribute(columns, "absent", &untouched), 0);
    EXPECT_EQ(untouched, 77);
    EXPECT_STREQ(XMLUTL_getAttribute(columns, "absent", "dflt"), "dflt");
    // getChildAttribute follows the path from the node, then returns that child's attribute text.
    EXPECT_STREQ(XMLUTL_getChildAttribute(root, "table-description/columns", "count"), "3");
    xmlFreeDoc(doc);
}

TEST(XmlutlParse, EntitiesAreNotExpandedAndNothingIsFetched)
{
    TempDir dir;
    std::string secret = dir.write("secret.txt", "SECRET-CONTENT");
    // The document declares an external entity that refers to a local file, and the body uses that
    // entity.
    std::string text = "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret + "\">]><r>&e;</r>";
    XMLUTL_PARSE_ERROR err;
    xmlDocPtr doc = XMLUTL_parseMemory(text.c_str(), int32_t(text.size()), &err);
    // The parser may refuse the document or accept it. Either outcome passes, provided the file's
    // content never appears in the tree. Both parse entry points are checked.
    if (doc) {
        EXPECT_EQ(dump(xmlDocGetRootElement(doc)).find("SECRET-CONTENT"), std::string::npos);
        xmlFreeDoc(doc);
    }
    XMLUTL_DOC d{};
    if (XMLUTL_parseMemoryDoc(text.c_str(), int32_t(text.size()), &d)) {
        EXPECT_EQ(dump(d.root).find("SECRET-CONTENT"), std::string::npos);
        XMLUTL_freeDocument(&d);
    }
}

TEST(XmlutlFind, PathsAndFilters)
{
    XMLUTL_DOC doc{};
    const char text[] = "<r><a><b k='1'/><b k='2' j='x'/></a><a2>t</a2></r>";
    ASSERT_EQ(XMLUTL_parseMemoryDoc(text, int32_t(strlen(text)), &doc), 1);
    // A path is matched from the start node's children. The first match in document order is
    // returned.
    xmlNodePtr first = XMLUTL_findChild(doc.root, "/a/b");
    ASSERT_NE(first, nullptr);
    // The leading slash is optional: both spellings find the same first b.
    EXPECT_EQ(XMLUTL_findChild(doc.root, "a/b"), first);
    EXPECT_STREQ(XMLUTL_getAttribute(first, "k", ""), "1");
    // The first b is skipped because its k is 1. The second b is returned because its k is 2.
    xmlNodePtr second = XMLUTL_findChildWithAttribute(doc.root, "a/b", "k", "2");
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(XMLUTL_getAttribute(second, "j", ""), "x");
    // With no attribute name, the value is not compared, and the first b on the path is returned.
    EXPECT_EQ(XMLUTL_findChildWithAttribute(doc.root, "a/b", nullptr, "ignored"), first);
    EXPECT_EQ(XMLUTL_findChildWithAttribute(doc.root, "a/b", "k", "3"), nullptr);
    EXPECT_EQ(XMLUTL_findChild(doc.root, "a/c"), nullptr);
    EXPECT_EQ(XMLUTL_findChild(doc.root, "r"), nullptr); // the start node is not matched
    EXPECT_NE(XMLUTL_findChild(doc.root, "a2/text"), nullptr); // node kinds are not told apart
    EXPECT_EQ(XMLUTL_findChild(doc.root, std::string(60, 'a').c_str()), nullptr);

    const char* names[] = {nullptr, "k"};
    const char* values[] = {"whatever", "9"};
    // first carries k='1', not 9, so this result of 1 follows from how the null first name is
    // treated, not from the k entry.
    EXPECT_EQ(XMLUTL_attributesMatch(first, 2, names, values), 1);
    const char* jNames[] = {"j"};
    const char* empty[] = {""};
    EXPECT_EQ(XMLUTL_attributesMatch(first, 1, jNames, empty), 1); // absent reads as ""

    xmlNodePtr yz = XMLUTL_newChild(doc.root, "yz");
    XMLUTL_newProp(yz, "y", "why");
    XMLUTL_newProp(yz, "z", "zed");
    const char* got[2] = {"stale", "stale"};
    // The names list ends at the empty string, and each name fills the slot at its position. The
    // absent x puts null in slot 0, and y puts its value in slot 1.
    EXPECT_EQ(XMLUTL_getAttributes(yz, got, "x", "y", ""), 1);
    EXPECT_EQ(got[0], nullptr);
    EXPECT_STREQ(got[1], "why");
    XMLUTL_freeDocument(&doc);
}

TEST(XmlutlXPath, SelectionsWalkBothWays)
{
    XMLUTL_DOC doc{};
    const char text[] = "<r><i n='1'/><i n='2'/><i n='3'/></r>";
    ASSERT_EQ(XMLUTL_parseMemoryDoc(text, int32_t(strlen(text)), &doc), 1);
    // The expression is built printf-style from the format and arguments. A selection that matches
    // nothing comes back as null rather than an empty selection.
    EXPECT_EQ(XMLUTL_selectNodes(doc.xpath, "//%s", "none"), nullptr);
    XMLUTL_SELECTION* s = XMLUTL_selectNodes(doc.xpath, "/r/%s", "i");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 3);
    std::string seen;
    // nextNode returns the nodes in document order and then null. After the last node the position
    // is back at 0.
    for (xmlNodePtr n = XMLUTL_nextNode(s); n; n = XMLUTL_nextNode(s))
        seen += XMLUTL_getAttribute(n, "n", "?");
    EXPECT_EQ(seen, "123");
    EXPECT_EQ(s->position, 0);
    // With the position set to the last index, prevNode starts from that node and walks back to
    // the first.
    s->position = 2;
    seen.clear();
    for (xmlNodePtr n = XMLUTL_prevNode(s); n; n = XMLUTL_prevNode(s))
        seen += XMLUTL_getAttribute(n, "n", "?");
    EXPECT_EQ(seen, "321");
    XMLUTL_freeSelection(s);
    xmlNodePtr two = XMLUTL_selectNode(doc.xpath, "/r/i[@n='%d']", 2);
    ASSERT_NE(two, nullptr);
    // nodePath gives element names without index predicates, so the second of three i elements
    // reads /r/i.
    EXPECT_STREQ(XMLUTL_nodePath(two), "/r/i");
    // A leading slash on the expression under a node gives the same node as the expression without
    // it.
    EXPECT_EQ(XMLUTL_selectNodeUnder(doc.xpath, doc.root, "i[@n='%d']", 3),
              XMLUTL_selectNodeUnder(doc.xpath, doc.root, "/i[@n='%d']", 3));
    XMLUTL_freeDocument(&doc);
}

TEST(XmlutlPrint, TreeLinesArePaddedWithValuesAndAttributes)
{
    XMLUTL_DOC doc{};
    const char text[] = "<r a='1' b='2'><c>txt</c><d>  </d></r>";
    ASSERT_EQ(XMLUTL_parseMemoryDoc(text, int32_t(strlen(text)), &doc), 1);
    // printTree writes to standard output, which is captured here so it can be compared.
    testing::internal::CaptureStdout();
    XMLUTL_printTree(doc.root, 0);
    std::string out = testing::internal::GetCapturedStdout();
    // Each line is the node name, indented two spaces per depth and padded to 30 columns. After it
    // come the attributes as name=value, or " value=" with the text for text content. d's content
    // is only spaces, so nothing follows its name.
    EXPECT_EQ(out, std::string("r") + std::string(29, ' ') + " a=1 b=2\n" + "  c" + std::string(27, ' ') +
                       " value=txt \n" + "  d" + std::string(27, ' ') + "\n");
    XMLUTL_freeDocument(&doc);
}

TEST(XmlutlParamMap, ImportsAndAbstractTypesAreExpanded)
{
    TempDir dir;
    // wc='true' on the imported element makes it a wildcard parameter, found later by prefix.
    std::string extra = dir.write("extra.xml", "<extra wc='true'/>");
    std::string map =
        dir.write("map.xml", "<map>\n"
                             "  <abstracttypes><filetype kind='file'><check/></filetype></abstracttypes>\n"
                             "  <params>\n"
                             "    <import docname='" +
                                 extra +
                                 "'/>\n"
                                 "    <output argtype='filetype' required='y'><note/></output>\n"
                                 "  </params>\n"
                                 "</map>\n");
    XMLUTL_PARAM_MAP m;
    testing::internal::CaptureStdout();
    // Loading the map also prints its parameter tree, so standard output is captured here.
    ASSERT_EQ(XMLUTL_loadParamMap(map.c_str(), &m), 1);
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(m.params, nullptr);
    // The import element is gone: the imported document's element takes its place among the
    // params.
    EXPECT_EQ(XMLUTL_findChild(m.params, "import"), nullptr);
    xmlNodePtr output = XMLUTL_findChild(m.params, "output");
    ASSERT_NE(output, nullptr);
    // The abstract type named by argtype gives output its kind attribute and its check child.
    // output keeps its own required attribute and note child, and loses argtype.
    EXPECT_STREQ(XMLUTL_getAttribute(output, "kind", ""), "file");
    EXPECT_STREQ(XMLUTL_getAttribute(output, "required", ""), "y");
    EXPECT_EQ(XMLUTL_getAttribute(output, "argtype", nullptr), nullptr);
    EXPECT_NE(XMLUTL_findChild(output, "check"), nullptr);
    EXPECT_NE(XMLUTL_findChild(output, "note"), nullptr);
    EXPECT_NE(printed.find("  output"), std::string::npos) << printed;
    // "extrafield" begins with the wildcard's name "extra", so that parameter is found. The prefix
    // length, 5, is stored in the map.
    xmlNodePtr wc = XMLUTL_findWildcardParam(&m, m.params, "extrafield");
    ASSERT_NE(wc, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(wc->name), "extra");
    EXPECT_EQ(m.wildcardLength, 5);
    EXPECT_EQ(XMLUTL_findWildcardParam(&m, m.params, "other"), nullptr);
    XMLUTL_freeDocument(&m.doc);
}

TEST(XmlutlParamMap, MissingParamsEndsTheProcessWith99)
{
    TempDir dir;
    // The map has no params element.
    std::string map = dir.write("map.xml", "<map><nothing/></map>");
    // EXPECT_EXIT runs the block in a child process, so the exit code 99 ends only that child.
    EXPECT_EXIT(
        {
            XMLUTL_PARAM_MAP m;
            XMLUTL_loadParamMap(map.c_str(), &m);
        },
        testing::ExitedWithCode(99), "");
}

TEST(XmlutlParamMap, ArgumentTypes)
{
    // The argument type is looked up by name in a fixed table. "item-list" has id 10, takes a
    // value and is a list.
    const XMLUTL_ARG_TYPE* t = XMLUTL_findArgType("item-list");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, 10);
    EXPECT_EQ(t->takesValue, 1);
    EXPECT_EQ(t->isList, 1);
    ASSERT_NE(XMLUTL_findArgType("bool"), nullptr);
    EXPECT_EQ(XMLUTL_findArgType("bool")->takesValue, 0);
    // The empty name has its own entry, id 17, while an unknown name gives null.
    ASSERT_NE(XMLUTL_findArgType(""), nullptr);
    EXPECT_EQ(XMLUTL_findArgType("")->id, 17);
    EXPECT_EQ(XMLUTL_findArgType("nope"), nullptr);
}

} // namespace
