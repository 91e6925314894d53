// The in-memory connection: attribute numbers and kinds, values read when
// unset, datatype mappings, and copies sharing one body.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "app/korvessa2_0/defs/connection/QVConnection.h"

namespace {

using A = QVConnection::QVConnectionAttribute;

TEST(QVConnectionMapping, WireIdsAndKinds)
{
    // Ids 1 to 7 map to themselves in both directions. Zero, 8, negatives and far-off values map
    // to NoAttribute on the way in and to 0 on the way out.
    for (int id = 1; id <= 7; ++id) {
        EXPECT_EQ(QVConnection::toAttribute(id), id);
        EXPECT_EQ(QVConnection::fromAttribute(id), id);
    }
    for (int id : {0, 8, -1, 101, 1101}) {
        EXPECT_EQ(QVConnection::toAttribute(id), QVConnection::NoAttribute) << id;
        EXPECT_EQ(QVConnection::fromAttribute(id), 0) << id;
    }
    // Among the values tried, only 1, 2, 5 and 7 count as string attributes; 0, 3, 4, 6 and
    // out-of-range values do not.
    for (int a : {1, 2, 5, 7})
        EXPECT_TRUE(QVConnection::isStringAttribute(a)) << a;
    for (int a : {0, 3, 4, 6, 8, -2})
        EXPECT_FALSE(QVConnection::isStringAttribute(a)) << a;
}

TEST(QVConnectionTest, UnsetAttributesReadTheirDefaults)
{
    QVConnection connection;
    struct Case {
        A attribute;
        const char* value;
    } cases[] = {{QVConnection::Username, ""},
                 {QVConnection::Password, ""},
                 {QVConnection::RHSFetchBatchSize, "0"},
                 {QVConnection::COOSFetchBatchSize, "1"},
                 {QVConnection::TruncateSpaces, "true"},
                 {QVConnection::AgentTimeout, "3600"},
                 {QVConnection::InstanceName, ""},
                 {QVConnection::NoAttribute, ""},
                 {static_cast<A>(8), ""}};
    // Each unset attribute must read its own default text, and unknown ids such as NoAttribute and
    // 8 read empty. Reading never adds an entry, so the count stays 0.
    for (const Case& c : cases)
        EXPECT_EQ(connection.getAttribute(c.attribute), c.value) << c.attribute;
    EXPECT_EQ(connection.attributesSize(), 0u);
}

TEST(QVConnectionTest, SettingAnAttributeTwiceKeepsOneEntryWithTheSecondText)
{
    QVConnection connection;
    connection.setAttribute(QVConnection::AgentTimeout, "60");
    connection.setAttribute(QVConnection::Username, "u");
    connection.setAttribute(QVConnection::AgentTimeout, "7200");
    // Setting AgentTimeout to 60 and then to 7200 replaces the text instead of adding a second
    // entry, so two distinct attributes give a count of 2.
    EXPECT_EQ(connection.attributesSize(), 2u);
    EXPECT_EQ(connection.getAttribute(QVConnection::AgentTimeout), "7200");
    // Walked in ascending attribute order.
    auto it = connection.attributesBegin();
    ASSERT_EQ(std::distance(it, connection.attributesEnd()), 2);
    EXPECT_EQ(it->first, QVConnection::Username);
    EXPECT_EQ(std::next(it)->first, QVConnection::AgentTimeout);
    // An attribute set to an empty text reads empty, not its default.
    connection.setAttribute(QVConnection::TruncateSpaces, "");
    EXPECT_EQ(connection.getAttribute(QVConnection::TruncateSpaces), "");
}

TEST(QVConnectionTest, DatatypeMappings)
{
    QVConnection connection;
    // An unmapped datatype answers a None format with no precision, scale or timezone. Changing
    // that returned object must not create a mapping.
    QVFormat unmapped = connection.getDatatypeFormat("VARCHAR2");
    EXPECT_EQ(unmapped.getFormat(), QVFormat::None);
    EXPECT_FALSE(unmapped.hasPrecision() || unmapped.hasScale() || unmapped.hasTimezone());
    unmapped.setFormat(QVFormat::Number); // a changed answer is not a mapping
    EXPECT_EQ(connection.getDatatypeFormat("VARCHAR2").getFormat(), QVFormat::None);

    QVFormat number(QVFormat::Number, true, true, false);
    connection.setDatatypeFormat("NUMBER", number);
    number.setPrecision(12); // the mapping shares the given body
    EXPECT_EQ(connection.getDatatypeFormat("NUMBER").getPrecision(), 12);
    // The comparison holds because the stored mapping and number are one shared body.
    EXPECT_TRUE(connection.getDatatypeFormat("NUMBER") == number);

    // Setting NUMBER again replaces the earlier mapping. Names are matched case-sensitively, so
    // number stays unmapped.
    connection.setDatatypeFormat("NUMBER", QVFormat(QVFormat::String, false, false, false));
    EXPECT_EQ(connection.getDatatypeFormat("NUMBER").getFormat(), QVFormat::String);
    EXPECT_EQ(connection.getDatatypeFormat("number").getFormat(), QVFormat::None);
}

TEST(QVConnectionTest, NewConnectionIsEmpty)
{
    // A new connection has empty texts and zero numbers, yet its create and modify dates are
    // already valid.
    QVConnection connection;
    EXPECT_EQ(connection.getName(), "");
    EXPECT_EQ(connection.getMgrName(), "");
    EXPECT_EQ(connection.getPort(), 0);
    EXPECT_EQ(connection.getType(), "");
    EXPECT_EQ(connection.getDescription(), "");
    EXPECT_EQ(connection.getId(), 0);
    EXPECT_EQ(connection.getModifyDateHash(), 0u);
    EXPECT_TRUE(connection.getCreateDate().isValid());
    EXPECT_TRUE(connection.getModifyDate().isValid());
}

TEST(QVConnectionTest, ACopySeesEveryLaterChange)
{
    QVConnection original;
    // Copy construction and assignment must both share the original's body, so every setter called
    // on the original afterwards shows through both, including attributes and datatype mappings.
    QVConnection copy(original);
    QVConnection assigned;
    assigned = original;
    original.setName("c1");
    original.setMgrName("host");
    original.setPort(7000);
    original.setType("sarvex");
    original.setDescription("d");
    original.setId(4);
    original.setModifyDateHash(99);
    original.setAttribute(QVConnection::Username, "u");
    original.setDatatypeFormat("NUMBER", QVFormat(QVFormat::Number, true, true, false));
    for (const QVConnection* c : {&copy, &assigned}) {
        EXPECT_EQ(c->getName(), "c1");
        EXPECT_EQ(c->getMgrName(), "host");
        EXPECT_EQ(c->getPort(), 7000);
        EXPECT_EQ(c->getType(), "sarvex");
        EXPECT_EQ(c->getDescription(), "d");
        EXPECT_EQ(c->getId(), 4);
        EXPECT_EQ(c->getModifyDateHash(), 99u);
        EXPECT_EQ(c->getAttribute(QVConnection::Username), "u");
        EXPECT_EQ(c->getDatatypeFormat("NUMBER").getFormat(), QVFormat::Number);
    }
}

} // namespace
