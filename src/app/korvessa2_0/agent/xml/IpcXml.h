#pragma once
// The document of the agent protocol: one libxml2 tree, built as a request or
// parsed from an agent's reply.
//
// A request is built stream style by applying manipulator records to the
// body, left to right, in the order its content takes:
//
//   IpcXmlImp& doc = ...;
//   doc << IpcXml::Document("IPC") << IpcXml::Attribute("type", "rqst-hangup")
//       << IpcXml::Element("table") << IpcXml::Attribute("num-bufs", 10) << IpcXml::EndElement()
//       << IpcXml::EndDocument();
//
// Every attribute sits on the element that is current when it is applied and
// keeps the order of application. Null names become "EmptyDocument",
// "EmptyElement" and "EmptyAttribute", a null text value the empty text.
// serialize writes the text (no XML declaration) and its NUL into a byte
// buffer and consumes the document; parse and parseBuffer read a reply back.
//
// Copies of the handle share one body. One thread at a time.
#include <cstdint>
#include <libxml/tree.h>

#include "app/korvessa2_0/agent/xml/PseudoCatalog.h"
#include "platform/kit/RWHandleBase.h"
#include "qvlib/qvstd/dynbuf.h"

class IpcXmlImp;
class QVColumn;
class QVExpandDDLSettings;
class TableInfo;
class AgentRequest;

class IpcXml : public RWHandleBase {
public:
    // Manipulators: owned by the caller, typically temporaries.
    struct Document {
        explicit Document(const char* name) : name(name) { }
        const char* name; // the root element's name
    };
    struct Element {
        explicit Element(const char* name) : name(name) { }
        const char* name;
    };
    struct Attribute {
        Attribute(const char* name, const char* textValue)
            : isInteger(false), name(name), intValue(0), textValue(textValue)
        { }
        Attribute(const char* name, int32_t intValue)
            : isInteger(true), name(name), intValue(intValue), textValue(nullptr)
        { }
        bool isInteger;
        const char* name;
        int32_t intValue; // written as signed decimal
        const char* textValue;
    };
    struct EndElement { };
    struct EndDocument { };

    // A new, empty document of its own.
    IpcXml();
    IpcXml(const IpcXml& other);
    IpcXml& operator=(const IpcXml& other);
    ~IpcXml() override;

    // See IpcXmlImp.
    bool serialize(DYNBUF& buffer, int32_t reserve);
    bool parse(const char* text);
    bool parseBuffer(const DYNBUF& buffer);
    xmlNodePtr getRoot() const;

    // Request builders: each starts a new document with the root "IPC" whose
    // first attribute "type" names the request, writes the request whole and
    // never fails. The caller serialises it.
    //
    // Requests that are the root alone.
    void buildListCatalogs();
    void buildTypeInfo();
    void buildGetNextBlock();
    void buildStats();
    void buildDeltaInfo();
    void buildCheckRowOos();
    void buildHangup();
    // "host" and "database-info"; "fetch-batch-size" only when above 0. The
    // password goes into the document as given: whoever logs the document
    // must mask it.
    void buildLogon(const char* user, const char* password, bool isSource, const char* location, int32_t managerPort,
                    int32_t fetchBatchSize);
    // Catalog and schema may be null (absent).
    void buildListSchemas(const char* catalog);
    void buildListTables(const char* catalog, const char* schema);
    // "table-info" with the table (cut to 513 characters) and the side; an
    // "enscribe-info" only with settings and a NonStop catalog.
    void buildDescribeTable(const char* catalog, const char* schema, const char* table,
                            const QVExpandDDLSettings* expandSettings, bool isSource);
    // "session-info" with the run settings of the work item; the two report
    // flags of the rows in sync and in flight travel crossed, the queue sizes
    // are constants.
    void buildSession(const AgentRequest& request, bool isSource);
    // "rqst-start-rh-query" and "rqst-init-lookup": "rqst-info" and both
    // table descriptions in a "compare-pair"; only the start of a query
    // carries the side's selected partition and the delta partitions.
    void buildStartRowHashQuery(const AgentRequest& request, bool isSource);
    void buildInitLookup(const AgentRequest& request, bool isSource);
    void buildRequestInfo(const AgentRequest& request, bool isSource, const char* type);
    // The side's table description without delta partitions.
    void buildTableMetadata(const AgentRequest& request, bool isSource);

    // Table description fragments, appended to the current element.
    // One side's "table-info" with its column lists; delta partitions only
    // with withDeltas.
    void addTableDescription(const AgentRequest& request, bool isSource, bool withDeltas);
    // One "col" element.
    void addColumn(const QVColumn& column);
    // The side's "partitions" element: its selected SQL partition, else its
    // selected key range, else an empty partition.
    void addPartitions(const AgentRequest& request, bool isSource);

    // Header documents of the out-of-sync file, each a document of its own.
    void buildTableMetadataDocument(const AgentRequest& request, const TableInfo& tableInfo);
    void buildComparePairDocument(const AgentRequest& request);

protected:
    IpcXmlImp& imp() const;
};
