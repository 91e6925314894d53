// Delta processing in the stand-in agent: every table is one partition
// (id 1, named after the table, no starting key) whose change id is the
// content digest of the rows a row-hash query reads (ContentDigest).
//
// A query that collects delta and finds, in its side's table description,
// the change id the server recorded for partition 1 at the base run reads
// the rows once to digest them: an equal digest means none of the rows the
// query compares changed, and the query then sends no rows and counts them
// as skipped; any other digest streams the rows as usual.
#pragma once

#include <cstdint>
#include <string>

#include <libxml/tree.h>

struct DeltaPartition {
    static const int kId = 1;

    std::string name; // the table
    std::string changeId; // of the rows compared (the base's when skipped)
    std::string timestamp; // UTC time at which the query started
    int64_t rowsProcessed = 0;
    int64_t rowsSkipped = 0;
    int64_t blocksSkipped = 0;

    // The change id recorded for partition 1 in the "delta-processing"
    // element of a table-info of the request; empty when there is none.
    static std::string baseChangeId(xmlNodePtr tableInfo);
    // The table's partitions for a table-info reply.
    static void describe(xmlNodePtr tableInfoReply, const std::string& table);
    // The "partitions" element of the reply to "rqst-delta-info".
    void report(xmlNodePtr replyRoot) const;
    // The current UTC time as "YYYY-MM-DD HH:MM:SS".
    static std::string now();
};
