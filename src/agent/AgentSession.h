// One agent: serves one connection of the server over the database file and
// answers each request with one reply, in order, until the server hangs up
// or the connection ends. Requests may come in any order; one that lacks the
// state it needs (a block before a query, a check before a lookup) gets 1.
//
// Reply codes: 1 malformed, unknown or out-of-order request; 2 database error
// or rows out of key order; 3 not supported; 4 a value cannot be encoded;
// 102 table does not exist. Never 70, which the server repeats without limit.
#pragma once

#include <memory>
#include <string>

#include <libxml/tree.h>

#include "agent/AgentChannel.h"
#include "agent/AgentDatabase.h"
#include "agent/AgentLog.h"
#include "agent/AgentOptions.h"
#include "agent/ConfirmLookup.h"
#include "agent/DeltaPartition.h"
#include "agent/RowHashReader.h"

class AgentSession {
public:
    AgentSession(const AgentOptions& options, AgentLog& log);
    ~AgentSession();
    // Listens, reports the port on the options' report descriptor, serves the
    // connection; the process's exit status.
    int run();

private:
    // One reply; false ends the conversation.
    bool handle(const char* message, int32_t length);
    bool reply(const std::string& text, const void* payload = nullptr, size_t payloadLength = 0);
    bool fail(int code, const std::string& message);

    bool session(xmlNodePtr root);
    bool logon();
    bool typeInfo();
    bool listTables(xmlNodePtr root);
    bool describeTable(xmlNodePtr root);
    bool tableMetadata(xmlNodePtr root);
    bool startQuery(xmlNodePtr root);
    bool nextBlock();
    bool stats();
    bool deltaInfo();
    bool initLookup(xmlNodePtr root);
    bool checkRow(const unsigned char* trailer, size_t length);

    // Finds the side's table, its shape and the row layout a query or a
    // lookup request names; 0 or an error code with text set.
    int readComparePair(xmlNodePtr root, TableShape* shape, RowLayout* layout, xmlNodePtr* partitions,
                        std::string* text, xmlNodePtr* sideInfo = nullptr);
    // A reader over the statement text (its own connection); null with code
    // and text set when the statement cannot be prepared or is refused.
    std::unique_ptr<RowHashReader> openReader(const std::string& sql, bool refusalIsMalformed, const TableShape& shape,
                                              const RowLayout& layout, bool unsorted, bool nullsHigh, bool digest,
                                              int* code, std::string* text);

    const AgentOptions& options_;
    AgentLog& log_;
    AgentChannel channel_;
    AgentDatabase db_;
    bool truncateSpaces_ = false;
    std::unique_ptr<RowHashReader> reader_;
    // Delta collection of the current query: on when it asked for it; the
    // query skipped its rows when its table's digest equalled the base's.
    bool collectDelta_ = false;
    bool skipped_ = false;
    bool queryEnded_ = false;
    DeltaPartition delta_;
    std::unique_ptr<ConfirmLookup> lookup_;
    bool isSourceSide_ = true;
    int blocksSent_ = 0;
    int checksAnswered_ = 0;
    int64_t rowHashBytes_ = 0;
    int64_t requests_ = 0;
    int64_t requestMicros_ = 0;
    int64_t ipcMicros_ = 0;
    // The last row-hash query: when it was asked for, when its first and
    // last blocks went (0: not yet) and the send time spent before it.
    struct QueryTimes {
        int64_t started = 0, firstBlock = 0, ended = 0, ipcBefore = 0;
    } query_;
    std::string payload_;
};
