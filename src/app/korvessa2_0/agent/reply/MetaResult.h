#pragma once
// One agent reply, turned into server objects. The reply is an XML document
// with root "IPC" and attribute "code" (0 for success, else the agent's error
// code, with its text in "msg"); the result of the request is a child of the
// root, one per reply kind, and some replies carry a binary payload behind
// the document's NUL.
//
// Calling order, as the agent connection uses it:
//
//   MetaResult reply(document);            // takes the parsed document
//   if (!reply.setError()) ...malformed...  // root not "IPC" or no "code"
//   if (reply.getErrorCode() != 0) ...agent error, getErrorMessage()...
//   if (!reply.selectKind(MetaResult::KindTableInfo)) ...unexpected contents...
//   TableInfo table;
//   if (!reply.getTableInfo(table, false)) ...
//
// The readers run on the calling thread, take no locks and never throw for a
// bad reply: they log what is wrong (error lines, code 0) and answer false, or
// skip the part they cannot use, as each says. Every number, position and
// length a reader takes from a reply is checked before it is used.
//
// A MetaResult is a HandleObj, so a metadata session can keep it by handle
// while a client pages through a list (getNext). Copies share one body; one
// thread at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/agent/reply/AgentInfo.h"
#include "app/korvessa2_0/agent/reply/MetaResultObject.h"
#include "app/korvessa2_0/agent/reply/MetaStats.h"
#include "app/korvessa2_0/agent/reply/MetaTableDescription.h"
#include "app/korvessa2_0/agent/xml/IpcXml.h"
#include "app/korvessa2_0/engine/DeltaInfo.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/defs/comparepair/QVColumnPairs.h"
#include "app/korvessa2_0/defs/format/QVConnectionDatatypes.h"

class MetaResultImp;

class MetaResult : public HandleObj {
public:
    // Reply kinds that selectKind selects, with the path of the result element.
    enum Kind {
        KindNone = 0,
        KindCatalogs = 1, // "/catalogs"
        KindSchemas = 2, // "/schemas"
        KindTables = 3, // "/tables"
        KindColumns = 4, // "/table-description/columns"
        KindUniqueIndices = 5, // "/table-description/unique-indices"
        KindTableDescription = 6, // "/table-description"
        KindTableInfo = 7, // "/table-info"
        KindTypeInfo = 8, // "/type-info"
        KindAgentInfo = 9 // "/agent-info"
    };

    // Takes over the parsed reply document (shares its body); nothing is read.
    // The caller parses each reply into a document of its own and never reuses
    // that document afterwards.
    explicit MetaResult(const IpcXml& reply);
    MetaResult(const MetaResult& other);
    MetaResult& operator=(const MetaResult& other);
    ~MetaResult() override;

    // Logs the error code and message (information lines).
    void dump() override;

    // Reads the envelope: false when the root is not "IPC" or has no "code";
    // otherwise stores the code (atoi: a text without leading digits is 0) and,
    // for a non-zero code, "msg" or "No message", and answers true.
    bool setError();
    int getErrorCode() const;
    // The stored message, or "No error" when the code is 0.
    std::string getErrorMessage() const;

    // Selects a kind (1..9): true when the reply has the kind's element; the
    // list cursor is then its first child.
    bool selectKind(int kind);
    int getKind() const;

    // The next items of a list kind. Kinds 1 to 3 give at most count named
    // items (blank text between elements is not an item); kinds 4 (columns)
    // and 5 (unique indices) give every remaining item in one call. Items
    // without a name or a type (kinds 4, 5) are skipped with a log line. Any
    // other kind gives nothing.
    std::vector<MetaResultObject> getNext(int count);
    // The columns and unique indices of a table description (after kind 6).
    MetaTableDescription getTableDescription();

    // Fills a table from "/table-info": its name, flags, columns (with their
    // reply "idx" as rowIndex when withIndexes), unique indexes, key index and
    // delta partitions. False, with a log line, when a required element or
    // attribute is missing or an index column's "idx" is not a column position
    // of the table; what was read before stays.
    bool getTableInfo(TableInfo& table, bool withIndexes);
    // Updates the given partitions from a delta-information reply. False when
    // "partitions" or a "partition-id" is missing, or a reported partition is
    // not among the given ones (the others are still updated).
    bool getPartitions(std::vector<DeltaInfo>& partitions);
    // Fills statistics from "/stats"; always true. Without "stats" every value
    // is 0, with a log line.
    bool getStats(const MetaStats& stats);
    // Reads a datatype catalogue from "type-info" into a catalogue of its own
    // and, only when all of it was read, assigns that to types (which then
    // shares it). On false types is left as it was. A caller that shares types
    // with other threads passes a private handle and publishes it itself.
    bool getConnectionDatatypes(QVConnectionDatatypes& types);
    // Replaces the items of info with those of "agent-info"; false (items
    // empty) without it.
    bool getAgentInfo(const AgentInfo& info);
    // Reads the compare-pair document that heads an out-of-sync file into the
    // three column-pair lists (cleared first). False with the reason in error.
    bool getComparePairColumns(QVColumnPairs& keycols, QVColumnPairs& comparecols, QVColumnPairs& hashcols,
                               std::string& error);

    // The datatype number text of a column: typenum when it is a decimal
    // number; empty (with message logged) when it is present and not one; the
    // number of the type name (3000 when unknown) when typenum is null.
    static std::string getTypenumText(const char* typenum, const char* type, const char* message);

    // The binary payload behind the document, set by the agent connection. It
    // points into the channel's receive buffer and is valid only until the
    // channel receives the next message.
    void setPayload(const unsigned char* payload, int32_t length);
    const unsigned char* getPayload() const;
    int32_t getPayloadLength() const;

protected:
    MetaResultImp& imp() const;
};
