/*
 * Reads and writes the partition XML of delta processing. baseChangeId reads partition 1's change
 * id from a request's table-info. describe and report add a partitions/partition-info element to a
 * reply, and now stamps a query's start in UTC.
 */
#include "agent/DeltaPartition.h"

#include <cstring>
#include <ctime>

#include "agent/ReplyXml.h"
#include "app/korvessa/xmlutl.h"

namespace {

bool isElement(xmlNodePtr node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

xmlNodePtr child(xmlNodePtr parent, const char* name)
{
    // Returns the first element child with the name; a null parent or no match gives null.
    for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next)
        if (isElement(c, name))
            return c;
    return nullptr;
}

} // namespace

std::string DeltaPartition::baseChangeId(xmlNodePtr tableInfo)
{
    xmlNodePtr list = child(tableInfo, "delta-processing");
    for (xmlNodePtr p = list ? list->children : nullptr; p; p = p->next) {
        if (!isElement(p, "partition-info"))
            continue;
        const char* id = XMLUTL_getAttribute(p, "partition-id", nullptr);
        const char* change = XMLUTL_getAttribute(p, "change-id", nullptr);
        // The first partition-info with id "1" and a change-id wins; all others are passed over.
        if (id && strcmp(id, "1") == 0 && change)
            return change;
    }
    return std::string();
}

void DeltaPartition::describe(xmlNodePtr tableInfoReply, const std::string& table)
{
    xmlNodePtr info = ReplyXml::child(ReplyXml::child(tableInfoReply, "partitions"), "partition-info");
    ReplyXml::attr(info, "partition-id", kId);
    ReplyXml::attr(info, "name", table);
    // describe gives only the id and the names; report adds the timestamp, the change id and the
    // row counts.
    ReplyXml::attr(info, "physical-name", "main." + table);
}

void DeltaPartition::report(xmlNodePtr replyRoot) const
{
    xmlNodePtr info = ReplyXml::child(ReplyXml::child(replyRoot, "partitions"), "partition-info");
    ReplyXml::attr(info, "partition-id", kId);
    ReplyXml::attr(info, "name", name);
    ReplyXml::attr(info, "physical-name", "main." + name);
    ReplyXml::attr(info, "timestamp", timestamp);
    ReplyXml::attr(info, "change-id", changeId);
    ReplyXml::attr(info, "rows-processed", (long long)rowsProcessed);
    ReplyXml::attr(info, "rows-skipped", (long long)rowsSkipped);
    ReplyXml::attr(info, "blocks-skipped", (long long)blocksSkipped);
}

std::string DeltaPartition::now()
{
    const time_t t = time(nullptr);
    struct tm utc;
    // gmtime_r writes into a local struct, so concurrent callers do not share a result buffer.
    gmtime_r(&t, &utc);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}
