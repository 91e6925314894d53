// The reply envelope, list paging and table descriptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "ReplyFixture.h"

namespace {

// Checks how a MetaResult reads an agent reply: the IPC envelope's code and message through
// setError, choosing a list kind with selectKind, paging with getNext, the table description,
// agent info and the payload. Replies come from files through selected or from inline text through
// replyFromText, and single fields are read with element(item, kind). names turns a page into its
// item names in order. Malformed fields are logged under the reading method's name, such as
// getNext() or getTableDescription(), and the tests match those lines.
std::vector<std::string> names(const std::vector<MetaResultObject>& items)
{
    std::vector<std::string> out;
    for (const MetaResultObject& item : items)
        out.push_back(item.getName());
    return out;
}

TEST(MetaResultEnvelopeTest, CodeAndMessage)
{
    // setError is true only for an IPC root that carries a code. A code that is not a number reads
    // as 0 and its msg is dropped; code 0 gives "No error", and a nonzero code without msg gives
    // "No message".
    const struct {
        const char* text;
        bool sound;
        int code;
        const char* message;
    } table[] = {
        {"<IPC code=\"0\"/>", true, 0, "No error"},
        {"<IPC code=\"7\"/>", true, 7, "No message"},
        {"<IPC code=\"7\" msg=\"table not found\"/>", true, 7, "table not found"},
        {"<IPC code=\"x7\" msg=\"ignored\"/>", true, 0, "No error"},
        {"<IPC/>", false, 0, "No error"},
        {"<REPLY code=\"0\"/>", false, 0, "No error"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        MetaResult reply = replyFromText(row.text);
        EXPECT_EQ(row.sound, reply.setError());
        EXPECT_EQ(row.code, reply.getErrorCode());
        EXPECT_EQ(row.message, reply.getErrorMessage());
    }
}

TEST(MetaResultEnvelopeTest, MissingKindIsNotSelected)
{
    // A kind the reply does not contain cannot be selected, and getNext then gives an empty page.
    MetaResult reply = replyFromText("<IPC code=\"0\"/>");
    ASSERT_TRUE(reply.setError());
    EXPECT_FALSE(reply.selectKind(MetaResult::KindCatalogs));
    EXPECT_FALSE(reply.selectKind(0));
    EXPECT_FALSE(reply.selectKind(10));
    EXPECT_TRUE(reply.getNext(5).empty());
}

TEST(MetaResultEnvelopeTest, DumpLogsCodeAndMessage)
{
    MetaResult reply = replyFromText("<IPC code=\"3\" msg=\"busy\"/>");
    ASSERT_TRUE(reply.setError());
    LogCapture log;
    // The dump logs a heading and then code and message lines, each indented by a tab and padded
    // to the same width.
    reply.dump();
    EXPECT_TRUE(log.contains("Meta Result"));
    EXPECT_TRUE(log.contains("\tError code:     3"));
    EXPECT_TRUE(log.contains("\tError message:  busy"));
}

TEST(MetaResultListTest, CatalogsPageInTheCallersCount)
{
    MetaResult reply = selected("catalogs.xml", MetaResult::KindCatalogs);
    EXPECT_EQ((std::vector<std::string>{"C1", "C2"}), names(reply.getNext(2)));
    EXPECT_EQ((std::vector<std::string>{"C3", "C4"}), names(reply.getNext(2))) << "blank items are not counted";
    EXPECT_EQ((std::vector<std::string>{"C5"}), names(reply.getNext(2)));
    EXPECT_TRUE(reply.getNext(2).empty());
}

TEST(MetaResultListTest, TablesCarryTheirType)
{
    MetaResult reply = selected("tables.xml", MetaResult::KindTables);
    const std::vector<MetaResultObject> items = reply.getNext(10);
    ASSERT_EQ(2u, items.size());
    // Element 6 of a table item holds its type.
    EXPECT_EQ("SQL Table", element(items[0], 6));
    EXPECT_EQ("VIEW", element(items[1], 6));
}

TEST(MetaResultListTest, ColumnsComeAllAtOnce)
{
    LogCapture log;
    MetaResult reply = selected("table-description.xml", MetaResult::KindColumns);
    // Columns ignore the page size: all of them come on the first call and the next call is empty.
    const std::vector<MetaResultObject> items = reply.getNext(1);
    EXPECT_EQ((std::vector<std::string>{"ID", "NAME", "ODD", "SIZE", "BAD"}), names(items))
        << "a column without a name is skipped";
    EXPECT_TRUE(log.contains("getNext(). 'columns/col' without name or type skipped"));
    EXPECT_EQ("NUMBER", element(items[0], 3));
    EXPECT_EQ("3002", element(items[0], 4));
    EXPECT_EQ("number", element(items[0], 11)) << "a list reads \"format\"";
    // Without typenum, the number comes from the type name: VARCHAR2 gives 3001 and an unknown
    // name 3000. A typenum that is not a number leaves the element empty and is logged.
    EXPECT_EQ("3001", element(items[1], 4)) << "VARCHAR2 without typenum";
    EXPECT_EQ("3000", element(items[2], 4)) << "an unknown type name";
    EXPECT_EQ("", element(items[4], 4));
    EXPECT_TRUE(log.contains("getNext(). 'columns[@typenum]' is not a decimal number"));
    // element gives "<absent>" here, since a list does not read the timezone.
    EXPECT_EQ("<absent>", element(items[1], 10)) << "a list does not read the timezone";
    EXPECT_TRUE(reply.getNext(1).empty());
}

TEST(MetaResultListTest, IndexWithoutColumnsIsLeftOut)
{
    MetaResult reply = selected("table-description.xml", MetaResult::KindUniqueIndices);
    const std::vector<MetaResultObject> items = reply.getNext(1);
    ASSERT_EQ((std::vector<std::string>{"PK_T", "AK_T"}), names(items));
    EXPECT_EQ("pk", element(items[0], 1));
    EXPECT_EQ("false", element(items[0], 5));
    EXPECT_EQ("true", element(items[1], 5));
    // AK_T has four elements, and the last one is a kind 2 element naming its column ODD.
    ASSERT_EQ(4u, items[1].getElements().size());
    EXPECT_EQ(2, items[1].getElements()[3].getKind());
    EXPECT_EQ("ODD", items[1].getElements()[3].getValue());
}

TEST(MetaResultDescriptionTest, ColumnsAndIndices)
{
    LogCapture log;
    MetaResult reply = selected("table-description.xml", MetaResult::KindTableDescription);
    // The description reads more than a list does, including the timezone in element 10 and the
    // type text in element 12.
    const MetaTableDescription description = reply.getTableDescription();
    ASSERT_EQ(5u, description.getColumns().size());
    const MetaResultObject& name = description.getColumns()[1];
    EXPECT_EQ("VARCHAR", element(name, 12));
    EXPECT_EQ("3001", element(name, 4));
    EXPECT_EQ("UTC", element(name, 10));
    EXPECT_EQ("string", element(name, 11));
    const MetaResultObject& size = description.getColumns()[3];
    // A precision that is not a number is kept as text and logged; an unrecognised format is kept
    // as it is and logged too.
    EXPECT_EQ("1x", element(size, 8)) << "the text is kept";
    EXPECT_TRUE(log.contains("getTableDescription(). 'columns[@precision]' is not a decimal number"));
    EXPECT_EQ("fancy", element(size, 11));
    EXPECT_TRUE(log.contains("getTableDescription(). 'columns[@format]', 'fancy' is not recognized"));
    EXPECT_EQ((std::vector<std::string>{"PK_T", "AK_T"}), names(description.getIndices()));
}

TEST(MetaResultObjectElementTest, IntValue)
{
    // getIntValue gives -1 for text that is not a number, for empty text, and for values beyond
    // int32; 2147483647, the int32 maximum, is accepted.
    const struct {
        const char* text;
        int32_t expected;
    } table[] = {{"42", 42}, {"-7", -7}, {"1x", -1}, {"", -1}, {"99999999999", -1}, {"2147483647", 2147483647}};
    for (const auto& row : table)
        EXPECT_EQ(row.expected, MetaResultObjectElement(8, row.text).getIntValue()) << row.text;
}

TEST(AgentInfoTest, ItemsAndTheSortNullDefault)
{
    // An item without a name is dropped and one without a value reads as "", which leaves two
    // items.
    MetaResult reply =
        replyFromText("<IPC code=\"0\"><agent-info><info-item name=\"SortNull\" value=\"low\"/><info-item value=\"x\"/>"
                      "<info-item name=\"Version\"/></agent-info></IPC>");
    ASSERT_TRUE(reply.setError());
    ASSERT_TRUE(reply.selectKind(MetaResult::KindAgentInfo));
    AgentInfo info;
    // The stale item is gone after the read, so getAgentInfo replaces earlier content.
    info.addItem("stale", "gone");
    ASSERT_TRUE(reply.getAgentInfo(info));
    ASSERT_EQ(2u, info.getItems().size());
    EXPECT_EQ("low", info.getValue("SortNull"));
    EXPECT_EQ("", info.getValue("Version"));

    AgentInfo empty;
    // Without a SortNull item the value is "high".
    EXPECT_EQ("high", empty.getValue("SortNull"));
    LogCapture log;
    // A failed read also clears the items.
    EXPECT_FALSE(replyFromText("<IPC code=\"0\"/>").getAgentInfo(info));
    EXPECT_TRUE(info.getItems().empty());
    EXPECT_TRUE(log.contains("getAgentInfo(). 'agent-info' element missing"));
}

TEST(MetaResultTest, PayloadIsOnlyAView)
{
    MetaResult reply = replyFromText("<IPC code=\"0\"/>");
    EXPECT_EQ(nullptr, reply.getPayload());
    const unsigned char bytes[3] = {1, 2, 3};
    reply.setPayload(bytes, 3);
    // The same pointer comes back, so the bytes must outlive the reply.
    EXPECT_EQ(bytes, reply.getPayload());
    EXPECT_EQ(3, reply.getPayloadLength());
    // A negative length reads as 0.
    reply.setPayload(bytes, -1);
    EXPECT_EQ(0, reply.getPayloadLength());
}

} // namespace
