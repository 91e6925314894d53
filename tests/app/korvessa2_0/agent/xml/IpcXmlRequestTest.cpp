// The request builders and table descriptions against golden documents.
#include <gtest/gtest.h>

#include <string>

#include "app/korvessa2_0/agent/xml/IpcXmlImp.h"
#include "app/korvessa2_0/engine/CompareType.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/defs/comparepair/QVExpandDDLSettings.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "RequestFixture.h"

namespace {

// Gives the tests the document body, to wrap fragments in a root.
struct FragmentDoc : IpcXml {
    // Hands back imp(), the document body, so a test can write an IPC root around a fragment from
    // addTableDescription or addPartitions and then serialise it.
    IpcXmlImp& body() { return imp(); }
};

// Every builder without arguments must yield only the self-closed IPC root with its type
// attribute.
TEST(IpcXmlRequest, RequestsWithoutContentAreTheRootAlone)
{
    struct Case {
        // A pointer to an IpcXml member function, called on a fresh document through
        // (doc.*c.build)().
        void (IpcXml::*build)();
        const char* type;
    };
    const Case cases[] = {
        {&IpcXml::buildListCatalogs, "rqst-meta-list-catalogs"},
        {&IpcXml::buildTypeInfo, "rqst-type-info"},
        {&IpcXml::buildGetNextBlock, "rqst-get-next-block"},
        {&IpcXml::buildStats, "rqst-stats"},
        {&IpcXml::buildDeltaInfo, "rqst-delta-info"},
        {&IpcXml::buildCheckRowOos, "rqst-check-row-oos"},
        {&IpcXml::buildHangup, "rqst-meta-hangup"},
    };
    for (const Case& c : cases) {
        // A new document for each builder, so no earlier content can reach the comparison.
        IpcXml doc;
        (doc.*c.build)();
        EXPECT_EQ(std::string("<IPC type=\"") + c.type + "\"/>", flatText(doc));
    }
}

TEST(IpcXmlRequest, LogonWritesFetchBatchSizeOnlyAboveZero)
{
    IpcXml doc;
    // A full logon with a positive fetch batch size of 500, compared with its golden file.
    doc.buildLogon("scott", "tiger", true, "dbhost", 7070, 500);
    EXPECT_GOLDEN("logon.xml", doc);
    // For 0 and for a negative size the fetch-batch-size attribute must be absent. Empty schema
    // and marker-table-owner attributes must still appear, and with the flag false the host
    // element is typed target.
    for (int32_t size : {0, -3}) {
        IpcXml plain;
        plain.buildLogon("scott", "tiger", false, "dbhost", 7070, size);
        const std::string text = flatText(plain);
        EXPECT_EQ(std::string::npos, text.find("fetch-batch-size")) << text;
        EXPECT_NE(std::string::npos, text.find("schema=\"\" marker-table-owner=\"\"")) << text;
        EXPECT_NE(std::string::npos, text.find("<host type=\"target\"")) << text;
    }
}

TEST(IpcXmlRequest, ListRequestsAlwaysCarryTheirArguments)
{
    struct Case {
        const char* catalog;
        const char* schema;
        const char* schemas;
        const char* tables;
    };
    // Null arguments become empty attribute values rather than missing ones. The exact SQL/MP...
    // catalog is sent as Enscribe..., and any other catalog is sent unchanged.
    const Case cases[] = {
        {nullptr, nullptr, "<IPC type=\"rqst-meta-list-schemas\" catalog-arg=\"\"/>",
         "<IPC type=\"rqst-meta-list-tables\" catalog-arg=\"\" schema-arg=\"\"/>"},
        {"SQL/MP...", "S", "<IPC type=\"rqst-meta-list-schemas\" catalog-arg=\"Enscribe...\"/>",
         "<IPC type=\"rqst-meta-list-tables\" catalog-arg=\"Enscribe...\" schema-arg=\"S\"/>"},
        {"CAT", "S", "<IPC type=\"rqst-meta-list-schemas\" catalog-arg=\"CAT\"/>",
         "<IPC type=\"rqst-meta-list-tables\" catalog-arg=\"CAT\" schema-arg=\"S\"/>"},
    };
    for (const Case& c : cases) {
        IpcXml schemas, tables;
        schemas.buildListSchemas(c.catalog);
        tables.buildListTables(c.catalog, c.schema);
        // These documents have no child elements, so the serialised text is a single line and can
        // be compared without flattening.
        EXPECT_EQ(c.schemas, serializedText(schemas));
        EXPECT_EQ(c.tables, serializedText(tables));
    }
}

TEST(IpcXmlRequest, DescribeTableMapsTheNonStopCatalogAndAddsItsSettings)
{
    // The same expand-DDL settings go to all three calls below. Only the SQL/MP call is checked
    // against a golden file.
    QVExpandDDLSettings settings;
    settings.setDictionary("$DATA.DICT");
    settings.setRecord("ACCOUNT");
    IpcXml doc;
    doc.buildDescribeTable("SQL/MP...", "S", "T", &settings, true);
    EXPECT_GOLDEN("describe-table-sqlmp.xml", doc);

    IpcXml ordinary;
    ordinary.buildDescribeTable("CAT", "S", "T", &settings, false);
    // With a plain catalog and the flag false, the expected text holds only a table-info with the
    // bare table name and host target.
    EXPECT_EQ("<IPC type=\"rqst-meta-describe-table\" catalog-arg=\"CAT\" schema-arg=\"S\" table-name=\"T\">"
              "<table-info table=\"T\" host=\"target\"/></IPC>",
              flatText(ordinary));
    IpcXml noCatalog;
    noCatalog.buildDescribeTable(nullptr, "S", "T", &settings, true);
    // With no catalog, catalog-arg is empty, the table attribute is schema-qualified as S.T, and
    // the true flag gives host source.
    EXPECT_EQ("<IPC type=\"rqst-meta-describe-table\" catalog-arg=\"\" schema-arg=\"S\" table-name=\"T\">"
              "<table-info table=\"S.T\" host=\"source\"/></IPC>",
              flatText(noCatalog));
}

TEST(IpcXmlRequest, DescribeTableCutsALongTableTo513Characters)
{
    const std::string table(600, 'x');
    IpcXml doc;
    doc.buildDescribeTable("CAT", "S", table.c_str(), nullptr, true);
    // The table-name attribute keeps all 600 characters, but the table attribute of table-info
    // holds only the first 513 of them.
    EXPECT_EQ("<IPC type=\"rqst-meta-describe-table\" catalog-arg=\"CAT\" schema-arg=\"S\" table-name=\"" + table +
                  "\"><table-info table=\"" + table.substr(0, 513) + "\" host=\"source\"/></IPC>",
              flatText(doc));
}

TEST(IpcXmlRequest, TableMetadataRequestDescribesOneSide)
{
    AgentRequest item(filledPair());
    IpcXml source, target;
    // One item and one document per side. Only the boolean picks which side the request describes.
    source.buildTableMetadata(item, true);
    target.buildTableMetadata(item, false);
    EXPECT_GOLDEN("table-metadata-source.xml", source);
    EXPECT_GOLDEN("table-metadata-target.xml", target);
}

TEST(IpcXmlRequest, ComparePairDocumentHoldsBothSides)
{
    AgentRequest item(filledPair());
    IpcXml doc;
    doc.buildComparePairDocument(item);
    EXPECT_GOLDEN("compare-pair.xml", doc);
}

TEST(IpcXmlRequest, DeltaPartitionsOfTheSideWithLow32BitCounts)
{
    QVComparePair pair = filledPair();
    pair.setDeltaProcessingEnabled(true);
    QVComparePairDeltas source;
    source.setSide(true);
    source.setPartitionId(7);
    source.setChangeId("c7");
    source.setPartitionName("P7");
    // 2^32 + 5 and 2^31 do not fit in 32 bits. The start-query test below shows them written as 5
    // and -2147483648, their low 32 bits read as a signed value.
    source.setRowsProcessed((uint64_t(1) << 32) + 5);
    source.setRowsSkipped(uint64_t(1) << 31);
    source.setBlocksSkipped(3);
    source.setPartitionChangeId("k7");
    QVComparePairDeltas target;
    target.setSide(false);
    target.setPartitionId(8);
    pair.getDeltaPartitions().push_back(source);
    pair.getDeltaPartitions().push_back(target);
    AgentRequest item(pair);

    FragmentDoc doc;
    // addTableDescription writes only a fragment, so an IPC root is opened before it and closed
    // after it.
    doc.body() << IpcXml::Document("IPC");
    doc.addTableDescription(item, true, true);
    doc.body() << IpcXml::EndDocument();
    EXPECT_GOLDEN("table-info-deltas.xml", doc);

    // Without withDeltas, and for a side with no entry, the element follows the list.
    FragmentDoc plain;
    plain.body() << IpcXml::Document("IPC");
    plain.addTableDescription(item, true, false);
    plain.body() << IpcXml::EndDocument();
    // With the third argument false there is no delta-processing element at all.
    EXPECT_EQ(std::string::npos, flatText(plain).find("delta-processing"));
    pair.getDeltaPartitions().pop_back();
    FragmentDoc other;
    other.body() << IpcXml::Document("IPC");
    other.addTableDescription(item, false, true);
    other.body() << IpcXml::EndDocument();
    // For the target side the delta-processing element is still written, but empty.
    EXPECT_NE(std::string::npos, flatText(other).find("<delta-processing/>"));
}

TEST(IpcXmlRequest, PartitionsOfTheSelectedSide)
{
    struct Case {
        int32_t partitionId;
        const char* whereClause;
        const char* startKey;
        const char* endKey;
        bool ascii;
        const char* expected;
    };
    // Each row gives a partition id, a where clause, start and end keys, the ascii flag and the
    // expected fragment. The partition id comes out as 0 each time. Input id 0, or an empty clause
    // with no start key, yields an untyped partition. A where clause takes priority over a key
    // range, gets WHERE prefixed, and has each CR and LF replaced by a space, so "a = 1\r\nand"
    // becomes "a = 1  and". ascii false gives the hex format, and an empty end key leaves out
    // end-key-val.
    const Case cases[] = {
        {3, "a = 1\r\nand b = 2", "", "", true,
         "<partitions><partition id=\"0\" type=\"sql\"><sql-predicate val=\"WHERE a = 1  and b = 2\"/>"
         "</partition></partitions>"},
        {0, "a = 1", "K1", "", true, "<partitions><partition id=\"0\"/></partitions>"},
        {3, "", "", "", true, "<partitions><partition id=\"0\"/></partitions>"},
        {3, "", "K1", "", true,
         "<partitions><partition id=\"0\" type=\"enscribe\"><begin-key-val value=\"K1\" format=\"ascii\"/>"
         "</partition></partitions>"},
        {3, "", "00FF", "0100", false,
         "<partitions><partition id=\"0\" type=\"enscribe\"><begin-key-val value=\"00FF\" format=\"hex\"/>"
         "<end-key-val value=\"0100\" format=\"hex\"/></partition></partitions>"},
        // Both kinds: the where clause alone, so that "partition" has one type.
        {3, "a = 1", "K1", "K9", true,
         "<partitions><partition id=\"0\" type=\"sql\"><sql-predicate val=\"WHERE a = 1\"/>"
         "</partition></partitions>"},
    };
    // The same rows run for both sides, each filling only the id and lists of the side under test.
    for (bool isSource : {true, false}) {
        for (const Case& c : cases) {
            QVComparePair pair = filledPair();
            QVWhereClause clause;
            clause.setWhereClause(c.whereClause);
            QVEnscribePartition range;
            range.setStartKey(c.startKey);
            range.setEndKey(c.endKey);
            range.setAscii(c.ascii);
            if (isSource) {
                pair.setSrcPartitionId(c.partitionId);
                pair.getSrcWhereClauses().push_back(clause);
                pair.getSrcEnscribePartitions().push_back(range);
            } else {
                pair.setTargPartitionId(c.partitionId);
                pair.getTargWhereClauses().push_back(clause);
                pair.getTargEnscribePartitions().push_back(range);
            }
            AgentRequest item(pair);
            FragmentDoc doc;
            doc.body() << IpcXml::Document("IPC");
            doc.addPartitions(item, isSource);
            doc.body() << IpcXml::EndDocument();
            // The streamed where clause and side name the failing row and side.
            EXPECT_EQ(std::string("<IPC>") + c.expected + "</IPC>", flatText(doc)) << c.whereClause << " " << isSource;
        }
    }
}

TEST(IpcXmlRequest, TableMetadataDocumentOfAnAgentTable)
{
    TableInfo table;
    table.setSql(true);
    table.setUnsortedOk(true);
    table.setSource(false);
    ColumnInfo id("TID");
    id.setPosition(0);
    id.setTypeNum(2);
    id.setTypeName("NUMBER");
    id.setCompareType(CompareDecimal);
    id.setRowIndex(0);
    ColumnInfo name("TNAME");
    name.setPosition(1);
    name.setTypeNum(12);
    name.setTypeName("VARCHAR2");
    name.setCompareType(CompareStringEmptyNull);
    // The second column has row index -1, unlike TID's 0. Both columns and both indexes must
    // appear as the golden document shows.
    name.setRowIndex(-1);
    table.getColumns().push_back(id);
    table.getColumns().push_back(name);
    // Two unique indexes: PK_TT with flag false holds TID, and UK_NAME with flag true holds TNAME
    // and then TID, each IndexColumn with its own flag.
    IndexInfo primary("PK_TT", false);
    primary.addColumn(IndexColumn(id, false));
    IndexInfo unique("UK_NAME", true);
    unique.addColumn(IndexColumn(name, true));
    unique.addColumn(IndexColumn(id, false));
    table.getUniqueIndexes().push_back(primary);
    table.getUniqueIndexes().push_back(unique);

    AgentRequest item(filledPair());
    IpcXml doc;
    doc.buildTableMetadataDocument(item, table);
    EXPECT_GOLDEN("table-metadata-document.xml", doc);
}

} // namespace

namespace {

QVProfile sessionProfile()
{
    QVProfile profile;
    // Attribute numbers paired with text values, turned into profile attributes by
    // QVProfile::toAttribute. Each value is built with false as its second argument.
    const std::pair<int32_t, const char*> settings[] = {
        {1007, "true"}, {1005, "true"}, {501, "5"}, {502, "7"},  {601, "5"},
        {602, "7"},     {201, "both"},  {202, "9"}, {206, "90"}, {403, "4"},
    };
    for (const auto& s : settings)
        profile.setValue(QVProfile::toAttribute(s.first), QVProfileValue(s.second, false));
    return profile;
}

TEST(IpcXmlRequest, SessionCarriesTheRunSettingsAndConstantQueues)
{
    AgentRequest item(filledPair());
    // The session params are filled from the profile before buildSession reads them. Queue
    // settings that do not come from the profile are covered by the golden file.
    item.getSessionParams().setFromProfile(sessionProfile());
    IpcXml doc;
    doc.buildSession(item, true);
    EXPECT_GOLDEN("session.xml", doc);
}

TEST(IpcXmlRequest, SessionTruncatesSpacesOnlyForExactlyTrue)
{
    struct Case {
        const char* option; // null: not set on the connection
        const char* expected;
    };
    // Only an unset option or the exact lowercase "true" gives truncate-spaces 1. "TRUE" and
    // "false" both give 0.
    const Case cases[] = {{nullptr, "truncate-spaces=\"1\""},
                          {"true", "truncate-spaces=\"1\""},
                          {"TRUE", "truncate-spaces=\"0\""},
                          {"false", "truncate-spaces=\"0\""}};
    for (const Case& c : cases) {
        AgentRequest item(filledPair());
        if (c.option)
            item.getTargConnection().setAttribute(QVConnection::TruncateSpaces, c.option);
        IpcXml doc;
        doc.buildSession(item, false);
        EXPECT_NE(std::string::npos, flatText(doc).find(c.expected)) << (c.option ? c.option : "unset");
    }
}

// The pair with a source partition id 3 and a two-line where clause on both sides.
AgentRequest partitionedItem()
{
    QVComparePair pair = filledPair();
    QVWhereClause clause;
    clause.setWhereClause("a = 1\r\nand b = 2");
    pair.setSrcPartitionId(3);
    pair.getSrcWhereClauses().push_back(clause);
    // Target partition id 0 means no partitions element for the target, even though it has the
    // same clause. The start-query test checks this.
    pair.setTargPartitionId(0);
    pair.getTargWhereClauses().push_back(clause);
    AgentRequest item(pair);
    SessionParams params;
    QVProfile profile;
    // Server-side sorting is set through a profile, then copied into the session params that the
    // item carries.
    profile.setValue(QVProfile::SortUsing, QVProfileValue("server", false));
    params.setFromProfile(profile);
    item.setSessionParams(params);
    // Nulls high appears as sort-nulls="high" in the rqst-info of the start query.
    item.setNullsHigh(true);
    return item;
}

TEST(IpcXmlRequest, StartQuerySendsTheSelectedPartitionOfItsSide)
{
    AgentRequest item = partitionedItem();
    IpcXml source;
    source.buildStartRowHashQuery(item, true);
    // Source side: partition 3 with the two-line clause, compared with its golden file.
    EXPECT_GOLDEN("start-rh-query-partition.xml", source);

    IpcXml target;
    target.buildStartRowHashQuery(item, false);
    const std::string text = flatText(target);
    EXPECT_NE(std::string::npos,
              text.find("<rqst-info host=\"target\" collect-delta=\"false\" unsorted=\"true\" sort-nulls=\"high\"/>"))
        << text;
    // The target side, with partition id 0, must have no partitions element.
    EXPECT_EQ(std::string::npos, text.find("<partitions>")) << text;
}

TEST(IpcXmlRequest, StartQueryWithDeltaProcessingCollectsDeltas)
{
    AgentRequest item = partitionedItem();
    item.getComparePair().setDeltaProcessingEnabled(true);
    QVComparePairDeltas delta;
    delta.setSide(true);
    delta.setPartitionId(1);
    delta.setRowsProcessed((uint64_t(1) << 32) + 5);
    delta.setRowsSkipped(uint64_t(1) << 31);
    item.getComparePair().getDeltaPartitions().push_back(delta);
    IpcXml doc;
    doc.buildStartRowHashQuery(item, false);
    const std::string text = flatText(doc);
    EXPECT_NE(std::string::npos, text.find("collect-delta=\"true\"")) << text;
    // The source entry is written with partition-id 1 and defaults for the fields never set:
    // change-id empty and blocks-skipped 0. Rows processed 2^32 + 5 becomes 5, and rows skipped
    // 2^31 becomes -2147483648.
    EXPECT_NE(std::string::npos,
              text.find("<delta-processing><partition-info partition-id=\"1\" change-id=\"\" rows-processed=\"5\" "
                        "rows-skipped=\"-2147483648\" blocks-skipped=\"0\"/></delta-processing>"))
        << text;
    // The target description has the element too, empty: the list is not.
    EXPECT_NE(std::string::npos, text.find("<delta-processing/>")) << text;
}

TEST(IpcXmlRequest, InitLookupCarriesOnlyHostAndUnsorted)
{
    AgentRequest item = partitionedItem();
    item.getComparePair().setDeltaProcessingEnabled(true);
    // Even with delta processing on and a delta entry present, the init-lookup request must carry
    // no deltas and no partitions.
    item.getComparePair().getDeltaPartitions().push_back(QVComparePairDeltas());
    IpcXml doc;
    doc.buildInitLookup(item, true);
    const std::string text = flatText(doc);
    // A find result of 0 means the text starts with this prefix: rqst-info has only host and
    // unsorted, followed by compare-pair version 2.
    EXPECT_EQ(0u, text.find("<IPC type=\"rqst-init-lookup\"><rqst-info host=\"source\" unsorted=\"true\"/>"
                            "<compare-pair version=\"2\">"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("<partitions>")) << text;
    EXPECT_EQ(std::string::npos, text.find("delta-processing")) << text;
}

} // namespace
