/*
 * Serves one agent session. It opens the database, listens on a channel and reports its port
 * through the report descriptor. It then answers XML requests one at a time until a hangup, a
 * failed read or send, or a test switch. handle routes each request by its IPC type attribute to a
 * method that builds a ReplyXml and sends it through reply or fail. startQuery opens a
 * RowHashReader on a connection of its own, nextBlock streams its frames, and stats and deltaInfo
 * report on it. initLookup prepares a ConfirmLookup on the session connection, and checkRow then
 * answers per-record checks.
 */
#include "agent/AgentSession.h"

#include <cstring>
#include <unistd.h>

#include "agent/AgentClock.h"
#include "agent/ReplyXml.h"
#include "agent/SqlText.h"
#include "agent/TypeTable.h"
#include "app/korvessa/xmlutl.h"
#include "app/korvessa2_0/engine/CompareType.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"

namespace {

// The wait passed to each channel_.read; a read that fails ends run with status 0.
const int kAcceptSeconds = 60;

// Gives fallback when node is null or the attribute is absent, so lookups on children that may be
// missing need no check of their own.
std::string attrOf(xmlNodePtr node, const char* name, const char* fallback = "")
{
    const char* v = node ? XMLUTL_getAttribute(node, name, nullptr) : nullptr;
    return v ? v : fallback;
}

// Only element nodes match, so text and comment nodes are passed over. A null node gives null,
// which lets chains such as firstChild(firstChild(info, name), "col") run when the outer element
// is missing.
xmlNodePtr firstChild(xmlNodePtr node, const char* name)
{
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && strcmp(reinterpret_cast<const char*>(c->name), name) == 0)
            return c;
    return nullptr;
}

// Like firstChild, but scans the siblings after node; it walks repeated elements such as col.
xmlNodePtr nextSibling(xmlNodePtr node, const char* name)
{
    for (xmlNodePtr c = node ? node->next : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && strcmp(reinterpret_cast<const char*>(c->name), name) == 0)
            return c;
    return nullptr;
}

// An absent schema attribute counts as main, the only schema the agent lists.
bool isMainSchema(const std::string& schema)
{
    return schema.empty() || schema == "main";
}

std::string compareTypeText(QVFormat::Format format)
{
    return compareTypeName(compTypeOfFormat(format));
}

// Frees the parsed request on every return path of handle, the early fail replies included.
struct DocHolder {
    xmlDocPtr doc = nullptr;
    ~DocHolder()
    {
        if (doc)
            xmlFreeDoc(doc);
    }
};

// Reads a big-endian 32-bit value; for example, bytes 00 00 01 02 give 258.
uint32_t getU32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

AgentSession::AgentSession(const AgentOptions& options, AgentLog& log) : options_(options), log_(log)
{ }

AgentSession::~AgentSession()
{
    if (reader_)
        reader_->stop();
}

int AgentSession::run()
{
    std::string error;
    uint16_t port = 0;
    // The comma expression saves the database error and yields false, so a failed open leaves
    // ready false with error set.
    bool ready = db_.open(options_.database) || (error = db_.error(), false);
    if (ready)
        ready = channel_.listen(options_.bindAddress.empty() ? "127.0.0.1" : options_.bindAddress, &port, &error);
    // The manager reads exactly one line here, "port N" or "error text". The descriptor is closed
    // either way, so the manager's read ends even when the start failed.
    if (options_.reportFd >= 0) {
        std::string report = ready ? "port " + std::to_string(port) + "\n" : "error " + error + "\n";
        ssize_t ignored = write(options_.reportFd, report.data(), report.size());
        (void)ignored;
        close(options_.reportFd);
    }
    if (!ready) {
        log_.line("agent cannot start: %s", error.c_str());
        return 1;
    }
    log_.line("agent listening on port %u", unsigned(port));
    for (;;) {
        const char* message = nullptr;
        int32_t length = 0;
        // The row checks answered share one read snapshot through the
        // server's pauses while it is young (see ConfirmLookup for its
        // bounds): opening one costs SQLite a round of file locks, a journal
        // check and a header read (eight system calls, more than a lookup),
        // and the server sends its checks in groups. It ends before the
        // agent waits longer for more.
        if (lookup_ && lookup_->batchOpen() && !channel_.hasRequest() &&
            !channel_.awaitRequest(lookup_->batchMillisLeft()))
            lookup_->endBatch();
        // A failed read ends the session with status 0, unlike a failed start, which returns 1.
        if (!channel_.read(kAcceptSeconds, &message, &length, &error)) {
            log_.line("agent ends: %s", error.c_str());
            return 0;
        }
        // Each request's handling time adds to requestMicros_, which stats reports as tott when no
        // row-hash query has run.
        int64_t started = nowMicros();
        bool goOn = handle(message, length);
        ++requests_;
        requestMicros_ += nowMicros() - started;
        // handle returns false on hangup, on a test switch or when a reply was not sent; flush
        // pushes out anything the channel still holds before the session ends.
        if (!goOn) {
            if (!channel_.flush(&error))
                log_.line("reply not sent: %s", error.c_str());
            return 0;
        }
    }
}

// Time spent writing adds to ipcMicros_, reported by stats as ipct. The result is false when the
// write fails, and handlers pass it up so that run stops.
bool AgentSession::reply(const std::string& text, const void* payload, size_t payloadLength)
{
    int64_t started = nowMicros();
    std::string error;
    bool ok = channel_.write(text, payload, payloadLength, &error);
    ipcMicros_ += nowMicros() - started;
    if (!ok)
        log_.line("reply not sent: %s", error.c_str());
    return ok;
}

// Callers use code 1 for malformed requests, 2 for database errors, 3 for unsupported partitions
// and 102 for a missing table. The result is only whether the error reply was sent, so the session
// goes on after an error.
bool AgentSession::fail(int code, const std::string& message)
{
    if (options_.trace)
        log_.line("reply code %d: %s", code, message.c_str());
    return reply(ReplyXml::error(code, message));
}

bool AgentSession::handle(const char* message, int32_t length)
{
    // The request text ends at the first NUL, and the bytes after it are a binary trailer used
    // only by row checks. A frame without a NUL is all text.
    const void* nul = memchr(message, '\0', size_t(length));
    int32_t textLength = nul ? int32_t(static_cast<const char*>(nul) - message) : length;
    if (options_.trace)
        log_.line("request: %s", maskPasswords(std::string(message, size_t(textLength))).c_str());
    // The confirm step's check comes once per record, always in this text:
    // it is known without parsing.
    static const char kCheckRow[] = "<IPC type=\"rqst-check-row-oos\"/>";
    // This skips the XML parser for the most frequent request. For example, a 53-byte frame
    // holding the 32-byte check text and a NUL gives textLength 32 and a 20-byte trailer. Any
    // other spelling of the same request takes the parsed route further down.
    if (nul && size_t(textLength) == sizeof kCheckRow - 1 && memcmp(message, kCheckRow, sizeof kCheckRow - 1) == 0)
        return checkRow(reinterpret_cast<const unsigned char*>(message) + textLength + 1,
                        size_t(length - textLength - 1));
    XMLUTL_PARSE_ERROR parseError;
    DocHolder doc;
    doc.doc = XMLUTL_parseMemory(message, textLength, &parseError);
    xmlNodePtr root = doc.doc ? xmlDocGetRootElement(doc.doc) : nullptr;
    // Text that does not parse, or whose root is not IPC, gets error 1, and the session goes on.
    if (!root || strcmp(reinterpret_cast<const char*>(root->name), "IPC") != 0)
        return fail(1, "Malformed request");
    std::string type = attrOf(root, "type");
    if (type == "rqst-session")
        return session(root);
    if (type == "rqst-logon")
        return logon();
    if (type == "rqst-type-info")
        return typeInfo();
    // Catalogs are answered with an empty list, and schemas always list main alone.
    if (type == "rqst-meta-list-catalogs") {
        ReplyXml r;
        ReplyXml::child(r.root(), "catalogs");
        return reply(r.text());
    }
    if (type == "rqst-meta-list-schemas") {
        ReplyXml r;
        std::string main = "main";
        ReplyXml::child(ReplyXml::child(r.root(), "schemas"), "s", &main);
        return reply(r.text());
    }
    if (type == "rqst-meta-list-tables")
        return listTables(root);
    if (type == "rqst-meta-describe-table")
        return describeTable(root);
    if (type == "rqst-table-metadata")
        return tableMetadata(root);
    if (type == "rqst-start-rh-query")
        return startQuery(root);
    if (type == "rqst-get-next-block")
        return nextBlock();
    if (type == "rqst-stats")
        return stats();
    if (type == "rqst-delta-info")
        return deltaInfo();
    if (type == "rqst-init-lookup")
        return initLookup(root);
    if (type == "rqst-check-row-oos") {
        // Without a NUL there is no trailer, so checkRow gets length 0 and answers with its
        // missing-row error.
        size_t after = nul ? size_t(length - textLength - 1) : 0;
        return checkRow(reinterpret_cast<const unsigned char*>(message) + textLength + 1, after);
    }
    // The empty reply is sent and false is returned whatever the write gives, so run flushes and
    // ends.
    if (type == "rqst-meta-hangup") {
        ReplyXml r;
        reply(r.text());
        return false;
    }
    return fail(1, "Unknown request " + type);
}

bool AgentSession::session(xmlNodePtr root)
{
    xmlNodePtr info = firstChild(root, "session-info");
    if (!info)
        return fail(1, "rqst-session without session-info");
    // Any value other than "1", or a missing attribute, turns truncation off. Later queries and
    // lookups read this setting.
    truncateSpaces_ = attrOf(info, "truncate-spaces") == "1";
    return reply(ReplyXml().text());
}

bool AgentSession::logon()
{
    // The agent serves its own file: user and password are not used (and
    // never logged).
    ReplyXml r;
    xmlNodePtr info = ReplyXml::child(r.root(), "agent-info");
    // With "none", agent-info holds no SortNull item.
    if (options_.testSortNull != "none") {
        xmlNodePtr item = ReplyXml::child(info, "info-item");
        ReplyXml::attr(item, "name", std::string("SortNull"));
        ReplyXml::attr(item, "value", options_.testSortNull);
    }
    return reply(r.text());
}

bool AgentSession::typeInfo()
{
    ReplyXml r;
    xmlNodePtr info = ReplyXml::child(r.root(), "type-info");
    xmlNodePtr types = ReplyXml::child(info, "types");
    // The table from agentTypes ends with an entry whose name is null.
    for (const AgentType* t = agentTypes(); t->name; ++t) {
        xmlNodePtr type = ReplyXml::child(types, "type");
        ReplyXml::attr(type, "typenum", t->typenum);
        ReplyXml::attr(type, "name", std::string(t->name));
        ReplyXml::attr(type, "format", formatName(t->format));
    }
    xmlNodePtr formats = ReplyXml::child(info, "formats");
    // Formats are numbered 1 through LastFormat. Each format lists every other format of its
    // conversion group, with the group's format as default and key format. If A and B share group
    // G, A gets a conversion to B and B one to A, while a format whose group is None gets no
    // conversions.
    for (int f = 1; f <= QVFormat::LastFormat; ++f) {
        QVFormat::Format format = QVFormat::Format(f);
        xmlNodePtr node = ReplyXml::child(formats, "format");
        ReplyXml::attr(node, "name", formatName(format));
        // Only Number carries precision and scaling, and only TimeStampTZ a timezone.
        bool numeric = format == QVFormat::Number;
        ReplyXml::attr(node, "precision", std::string(numeric ? "true" : "false"));
        ReplyXml::attr(node, "scaling", std::string(numeric ? "true" : "false"));
        ReplyXml::attr(node, "timezone", std::string(format == QVFormat::TimeStampTZ ? "true" : "false"));
        QVFormat::Format group = conversionGroupFormat(format);
        if (group == QVFormat::None)
            continue;
        for (int g = 1; g <= QVFormat::LastFormat; ++g) {
            QVFormat::Format other = QVFormat::Format(g);
            if (other == format || conversionGroupFormat(other) != group)
                continue;
            xmlNodePtr c = ReplyXml::child(node, "conversion");
            ReplyXml::attr(c, "format", formatName(other));
            ReplyXml::attr(c, "default-format", formatName(group));
            ReplyXml::attr(c, "key-format", formatName(group));
            ReplyXml::attr(c, "order", 1);
            ReplyXml::attr(c, "system-mapped", std::string("true"));
        }
    }
    return reply(r.text());
}

bool AgentSession::listTables(xmlNodePtr root)
{
    ReplyXml r;
    xmlNodePtr list = ReplyXml::child(r.root(), "tables");
    // A schema other than main gets an empty tables list, not an error.
    if (isMainSchema(attrOf(root, "schema-arg"))) {
        std::vector<std::pair<std::string, bool>> tables;
        if (!db_.listTables(&tables))
            return fail(2, db_.error());
        for (auto& t : tables) {
            xmlNodePtr item = ReplyXml::child(list, "t", &t.first);
            // The pair's second member marks a view.
            if (t.second)
                ReplyXml::attr(item, "type", std::string("VIEW"));
        }
    }
    return reply(r.text());
}

bool AgentSession::describeTable(xmlNodePtr root)
{
    std::string schema = attrOf(root, "schema-arg");
    std::string table = attrOf(root, "table-name");
    TableShape shape;
    // When describe fails with an error text it was a failed database lookup (code 2); with none,
    // the table is absent (102). A schema other than main skips describe and takes the same
    // branch.
    if (!isMainSchema(schema) || !db_.describe(table, &shape)) {
        if (!db_.error().empty())
            return fail(2, db_.error());
        return fail(102, "Table " + table + " does not exist");
    }
    ReplyXml r;
    xmlNodePtr description = ReplyXml::child(r.root(), "table-description");
    xmlNodePtr columns = ReplyXml::child(description, "columns");
    for (const TableColumn& c : shape.columns) {
        xmlNodePtr col = ReplyXml::child(columns, "col");
        ReplyXml::attr(col, "name", c.name);
        ReplyXml::attr(col, "type", std::string(c.type.type->name));
        ReplyXml::attr(col, "typenum", c.type.type->typenum);
        if (c.type.type->isLob)
            ReplyXml::attr(col, "is-lob", std::string("y"));
        // Precision and scale are sent only when they are set, that is, non-negative.
        if (c.type.precision >= 0)
            ReplyXml::attr(col, "precision", c.type.precision);
        if (c.type.scale >= 0)
            ReplyXml::attr(col, "scale", c.type.scale);
        ReplyXml::attr(col, "format", formatName(c.type.type->format));
        ReplyXml::attr(col, "comp-fmt", formatName(c.type.type->format));
    }
    xmlNodePtr indices = ReplyXml::child(description, "unique-indices");
    for (const TableIndex& index : shape.indexes) {
        xmlNodePtr node = ReplyXml::child(indices, "index");
        ReplyXml::attr(node, "type", std::string(index.primary ? "pk" : "uk"));
        ReplyXml::attr(node, "name", index.name);
        ReplyXml::attr(node, "altkey", std::string("n"));
        // index.columns holds positions into shape.columns.
        for (int position : index.columns)
            ReplyXml::child(node, "index-col-name", &shape.columns[position].name);
    }
    return reply(r.text());
}

bool AgentSession::tableMetadata(xmlNodePtr root)
{
    xmlNodePtr info = firstChild(root, "table-info");
    if (!info)
        return fail(1, "rqst-table-metadata without table-info");
    std::string schema = attrOf(info, "schema-arg");
    std::string table = attrOf(info, "table-arg");
    TableShape shape;
    if (!isMainSchema(schema) || !db_.describe(table, &shape)) {
        if (!db_.error().empty())
            return fail(2, db_.error());
        return fail(102, "Table " + table + " does not exist");
    }
    // host defaults to source. The reply's name is the request's table attribute, or table-arg
    // when that attribute is missing.
    std::string host = attrOf(info, "host", "source");
    ReplyXml r;
    xmlNodePtr node = ReplyXml::child(r.root(), "table-info");
    ReplyXml::attr(node, "name", attrOf(info, "table", table.c_str()));
    ReplyXml::attr(node, "type", std::string("sql"));
    ReplyXml::attr(node, "unsorted-ok", std::string("true"));
    ReplyXml::attr(node, "host", host);
    ReplyXml::attr(node, "delta-processing-ok", std::string("true"));
    xmlNodePtr columns = ReplyXml::child(node, "columns");
    for (size_t i = 0; i < shape.columns.size(); ++i) {
        const TableColumn& c = shape.columns[i];
        xmlNodePtr col = ReplyXml::child(columns, "col");
        ReplyXml::attr(col, "name", c.name);
        // idx is the column's position in the table, the same number the index col entries carry.
        ReplyXml::attr(col, "idx", (long long)i);
        ReplyXml::attr(col, "typenum", c.type.type->typenum);
        ReplyXml::attr(col, "type", std::string(c.type.type->name));
        ReplyXml::attr(col, "is-lob", std::string(c.type.type->isLob ? "y" : "n"));
        ReplyXml::attr(col, "comp-type", compareTypeText(c.type.type->format));
    }
    xmlNodePtr indexes = ReplyXml::child(node, "unique-indexes");
    for (const TableIndex& index : shape.indexes) {
        xmlNodePtr in = ReplyXml::child(indexes, "index");
        ReplyXml::attr(in, "name", index.name);
        ReplyXml::attr(in, "type", std::string(index.primary ? "pk" : "uk"));
        for (size_t k = 0; k < index.columns.size(); ++k) {
            xmlNodePtr col = ReplyXml::child(in, "col");
            ReplyXml::attr(col, "name", shape.columns[index.columns[k]].name);
            ReplyXml::attr(col, "idx", index.columns[k]);
            // descending runs parallel to index.columns, one flag per key column.
            ReplyXml::attr(col, "desc", std::string(index.descending[k] ? "y" : "n"));
        }
    }
    // Partitions follow the indexes: the server reads them only behind those.
    if (attrOf(info, "retrieve-partitions") == "true")
        DeltaPartition::describe(node, table);
    return reply(r.text());
}

// Returns 0, or 1 for a malformed request and 2 for a database error, with text set. It also sets
// isSourceSide_ from the rqst-info host. It takes the table-info whose host matches that side; a
// later match replaces an earlier one. It fills layout: image gets key then compare columns, each
// column once, keyCount counts the key slots, and hash gets the hash columns.
int AgentSession::readComparePair(xmlNodePtr root, TableShape* shape, RowLayout* layout, xmlNodePtr* partitions,
                                  std::string* text, xmlNodePtr* sideInfo)
{
    xmlNodePtr request = firstChild(root, "rqst-info");
    xmlNodePtr pair = firstChild(root, "compare-pair");
    if (!request || !pair)
        return *text = "Request without rqst-info or compare-pair", 1;
    std::string side = attrOf(request, "host", "source");
    isSourceSide_ = side == "source";
    xmlNodePtr info = nullptr;
    for (xmlNodePtr t = firstChild(pair, "table-info"); t; t = nextSibling(t, "table-info"))
        if (attrOf(t, "host") == side)
            info = t;
    if (!info)
        return *text = "compare-pair holds no table-info for the " + side + " side", 1;
    *partitions = firstChild(pair, "partitions");
    if (sideInfo)
        *sideInfo = info;
    std::string schema = attrOf(info, "schema-arg");
    std::string table = attrOf(info, "table-arg");
    if (!isMainSchema(schema) || !db_.describe(table, shape)) {
        if (!db_.error().empty())
            return *text = db_.error(), 2;
        return *text = "Table " + table + " does not exist", 1;
    }
    // Each list's columns with their comparison formats; an unknown column
    // or format makes the request malformed.
    struct List {
        const char* name;
        std::vector<RowSlot>* slots;
    } lists[] = {{"keycols", &layout->image}, {"comparecols", &layout->image}, {"hashcols", &layout->hash}};
    // keycols comes first in lists, so keyCount counts key slots only.
    for (const List& list : lists) {
        for (xmlNodePtr col = firstChild(firstChild(info, list.name), "col"); col; col = nextSibling(col, "col")) {
            // Columns marked omit are left out of every list.
            if (attrOf(col, "omit") == "true")
                continue;
            std::string name = attrOf(col, "name");
            int position = shape->position(name);
            if (position < 0)
                return *text = "Unknown column " + name + " in " + list.name, 1;
            std::string formatText = attrOf(col, "comp-fmt");
            // Without comp-fmt the column's own type format applies. An unknown format name maps
            // to None and is refused.
            QVFormat::Format format =
                formatText.empty() ? shape->columns[position].type.type->format : formatFromName(formatText);
            if (format == QVFormat::None)
                return *text = "Unknown format " + formatText + " of column " + name, 1;
            // For example, keycols id with comparecols id and name give the image id, name with
            // keyCount 1.
            if (list.slots == &layout->image) {
                bool present = false;
                for (const RowSlot& s : layout->image)
                    present = present || s.position == position;
                if (present)
                    continue; // each column once in the image
            }
            layout->add(list.slots, position, format);
        }
        if (strcmp(list.name, "keycols") == 0)
            layout->keyCount = layout->image.size();
    }
    // extra gets each hash slot whose column is not already in the image.
    for (const RowSlot& h : layout->hash) {
        bool present = false;
        for (const RowSlot& s : layout->image)
            present = present || s.position == h.position;
        if (!present)
            layout->extra.push_back(h);
    }
    return 0;
}

// All per-query state is reset before anything can fail, so a failed start leaves no reader and
// skipped_ false. query_ starts timing now and notes ipcMicros_, so stats can report this query's
// own send time.
bool AgentSession::startQuery(xmlNodePtr root)
{
    if (reader_) {
        reader_->stop();
        reader_.reset();
    }
    blocksSent_ = 0;
    collectDelta_ = skipped_ = queryEnded_ = false;
    delta_ = DeltaPartition();
    query_ = QueryTimes{nowMicros(), 0, 0, ipcMicros_};
    TableShape shape;
    RowLayout layout;
    xmlNodePtr partitions = nullptr;
    xmlNodePtr sideInfo = nullptr;
    std::string text;
    int code = readComparePair(root, &shape, &layout, &partitions, &text, &sideInfo);
    if (code)
        return fail(code, text);
    xmlNodePtr request = firstChild(root, "rqst-info");
    bool unsorted = attrOf(request, "unsorted") == "true";
    bool nullsHigh = attrOf(request, "sort-nulls") == "high";
    std::string predicate;
    // Only the first partition is read. Its sql-predicate val goes through stripWhere and is
    // wrapped as "(...\n)", so a trailing SQL line comment in it cannot swallow the closing
    // parenthesis.
    if (xmlNodePtr partition = firstChild(partitions, "partition")) {
        if (attrOf(partition, "type") == "enscribe")
            return fail(3, "Enscribe partitions are not supported");
        if (xmlNodePtr sql = firstChild(partition, "sql-predicate"))
            predicate = stripWhere(attrOf(sql, "val"));
    }
    std::string sql = selectFrom(shape, layout);
    if (!predicate.empty())
        sql += " WHERE (" + predicate + "\n)";
    // Rows are sorted by the key slots in order; an unsorted request, or one with no keys, gets no
    // ORDER BY.
    if (!unsorted && layout.keyCount > 0) {
        sql += " ORDER BY ";
        for (size_t i = 0; i < layout.keyCount; ++i) {
            if (i)
                sql += ", ";
            sql += orderTerm(shape, layout.image[i], truncateSpaces_, nullsHigh);
        }
    }
    collectDelta_ = attrOf(request, "collect-delta") == "true";
    delta_.name = shape.name;
    delta_.timestamp = DeltaPartition::now();
    // The skip check runs only when delta is collected and the side's table-info yields a base
    // change id; otherwise the query simply runs.
    const std::string base = collectDelta_ ? DeltaPartition::baseChangeId(sideInfo) : std::string();
    if (!base.empty()) {
        // Digest the rows first: they are sent only when they changed.
        std::unique_ptr<RowHashReader> probe =
            openReader(sql, !predicate.empty(), shape, layout, unsorted, nullsHigh, true, &code, &text);
        if (!probe)
            return fail(code, text);
        // The probe reads the whole result once, counting the blocks before the last one, and
        // fails with the probe's error code if it ends with one.
        int64_t blocks = 0;
        for (const StreamReply* r = &probe->next(); !r->last; r = &probe->next())
            ++blocks;
        const StreamReply& end = probe->next();
        if (end.code)
            return fail(end.code, end.message);
        const ContentDigest digest = probe->digest();
        probe.reset();
        // On a match, no reader is opened: nextBlock answers the end at once, and delta_ records
        // the rows and blocks not sent. Otherwise a second reader runs the same query for the real
        // stream.
        if (digest.changeId() == base) {
            skipped_ = true;
            delta_.changeId = base;
            delta_.rowsSkipped = digest.rows;
            delta_.blocksSkipped = blocks;
            if (options_.trace)
                log_.line("row-hash query skipped: %lld rows unchanged since change id %s", (long long)digest.rows,
                          base.c_str());
            return reply(ReplyXml().text());
        }
    }
    // A digest is collected only with delta, for the change id that nextBlock records at the end.
    reader_ = openReader(sql, !predicate.empty(), shape, layout, unsorted, nullsHigh, collectDelta_, &code, &text);
    if (!reader_)
        return fail(code, text);
    if (options_.trace)
        log_.line("row-hash query: %s", sql.c_str());
    return reply(ReplyXml().text());
}

// refusalIsMalformed makes a prepare failure code 1 when the SQL holds a request predicate, which
// may be the cause; without one it is code 2.
std::unique_ptr<RowHashReader> AgentSession::openReader(const std::string& sql, bool refusalIsMalformed,
                                                        const TableShape& shape, const RowLayout& layout, bool unsorted,
                                                        bool nullsHigh, bool digest, int* code, std::string* text)
{
    // The reader gets a connection of its own: SQLite connections here are
    // not shared between threads.
    auto readerDb = std::make_unique<AgentDatabase>();
    if (!readerDb->open(options_.database, options_.mmapBytes)) {
        *code = 2;
        *text = readerDb->error();
        return nullptr;
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(readerDb->handle(), sql.c_str(), int(sql.size()), &stmt, &tail) != SQLITE_OK) {
        *code = refusalIsMalformed ? 1 : 2;
        *text = std::string("Cannot prepare the row-hash query: ") + sqlite3_errmsg(readerDb->handle());
        return nullptr;
    }
    // tail points past the first statement. Anything there but blanks or comments means the
    // predicate added a second statement, which is refused.
    if (!onlyBlanksOrComments(tail)) {
        sqlite3_finalize(stmt);
        *code = 1;
        *text = "The partition predicate holds more than one statement";
        return nullptr;
    }
    // Any statement that would change the database is refused.
    if (!sqlite3_stmt_readonly(stmt)) {
        sqlite3_finalize(stmt);
        *code = 1;
        *text = "The row-hash query would write";
        return nullptr;
    }
    std::vector<std::string> names;
    for (const TableColumn& c : shape.columns)
        names.push_back(c.name);
    // The reader gets the block size, the layout, the sort and truncation settings, the column
    // names and the empty reply text for its frames. start then hands it the connection.
    auto reader = std::make_unique<RowHashReader>(options_.blockBytes, layout, truncateSpaces_, !unsorted, nullsHigh,
                                                  names, shape.name, ReplyXml().text(),
                                                  options_.deflateBlocks ? FramePacking::Deflate : FramePacking::Store);
    if (digest)
        reader->collectDigest();
    reader->start(std::move(readerDb), stmt);
    return reader;
}

// Serves one block per request. After a skipped query, the first request already gets the end
// reply.
bool AgentSession::nextBlock()
{
    if (skipped_) {
        queryEnded_ = true;
        const bool sent = reply(ReplyXml().text(), nullptr, 0);
        if (!query_.ended)
            query_.ended = nowMicros();
        return sent;
    }
    if (!reader_)
        return fail(1, "rqst-get-next-block before rqst-start-rh-query");
    // Test switch: once the given number of blocks was sent, the channel is closed without a
    // reply; with 2, the third request ends the session.
    if (options_.testEndAfterBlocks >= 0 && blocksSent_ >= options_.testEndAfterBlocks) {
        log_.line("test switch: ending after %d blocks", blocksSent_);
        channel_.close();
        return false;
    }
    const StreamReply& block = reader_->next();
    // A successful last block records the change id and row count once, and queryEnded_ then lets
    // deltaInfo answer. An error end is sent with its code and leaves queryEnded_ unchanged.
    if (block.last) {
        if (block.code == 0 && collectDelta_ && !queryEnded_) {
            const ContentDigest digest = reader_->digest();
            delta_.changeId = digest.changeId();
            delta_.rowsProcessed = digest.rows;
        }
        queryEnded_ = queryEnded_ || block.code == 0;
        const bool sent = block.code ? fail(block.code, block.message) : reply(ReplyXml().text(), nullptr, 0);
        // ended is set only once, so later requests do not move the end time.
        if (!query_.ended)
            query_.ended = nowMicros();
        return sent;
    }
    if (!query_.firstBlock)
        query_.firstBlock = nowMicros();
    // The reply frame was built (stored or deflated) by the reader's workers.
    int64_t started = nowMicros();
    std::string error;
    bool ok = channel_.writeFrame(block.frame, block.frameLength, block.messageLength, &error);
    ipcMicros_ += nowMicros() - started;
    if (!ok)
        log_.line("reply not sent: %s", error.c_str());
    // rowHashBytes_ counts the payload bytes, not the frame length, whether the frame was stored
    // or deflated.
    rowHashBytes_ += int64_t(block.payloadBytes);
    ++blocksSent_;
    return ok;
}

bool AgentSession::stats()
{
    ReplyXml r;
    xmlNodePtr s = ReplyXml::child(r.root(), "stats");
    // Reader counters read 0 before any reader exists and after a skipped query, whose probe
    // reader was dropped.
    const ReaderCounters* c = reader_ ? &reader_->counters() : nullptr;
    ReplyXml::attr(s, "rows", (long long)(c ? c->rows.load() : 0));
    ReplyXml::attr(s, "rb", (long long)(c ? c->rowBytes.load() : 0));
    ReplyXml::attr(s, "rhb", (long long)rowHashBytes_);
    if (collectDelta_) {
        ReplyXml::attr(s, "rows-skipped", (long long)delta_.rowsSkipped);
        ReplyXml::attr(s, "blocks-skipped", (long long)delta_.blocksSkipped);
    }
    const IPCLONG_CONN& conn = channel_.connection();
    xmlNodePtr ipc = ReplyXml::child(s, "ipc");
    ReplyXml::attr(ipc, "rcnt", conn.received.messages);
    ReplyXml::attr(ipc, "rb", (long long)conn.received.payloadBytes);
    ReplyXml::attr(ipc, "rcb", (long long)conn.received.wireBytes);
    ReplyXml::attr(ipc, "wcnt", conn.sent.messages);
    ReplyXml::attr(ipc, "wb", (long long)conn.sent.payloadBytes);
    ReplyXml::attr(ipc, "wcb", (long long)conn.sent.wireBytes);
    xmlNodePtr t = ReplyXml::child(s, "timings");
    ReplyXml::attr(t, "rhfcnt", (long long)(c ? c->blocks.load() : 0));
    ReplyXml::attr(t, "rhft", (long long)(c ? c->fetchMicros.load() : 0));
    ReplyXml::attr(t, "ipccnt", conn.sent.messages);
    // The times of the row-hash query: from its request to its last block
    // (or to now while it runs), so the fetch and send times, measured on
    // the way, are parts of it. frt is in whole seconds.
    const bool queried = query_.started != 0;
    // Suppose a query started at 1,000,000 µs, sent its first block at 3,200,000 and ended at
    // 4,500,000. Then tott is 3500000 and frt is 2 whole seconds. Before any query, tott is the
    // summed request time.
    const int64_t total = !queried ? requestMicros_ : (query_.ended ? query_.ended : nowMicros()) - query_.started;
    ReplyXml::attr(t, "ipct", (long long)(ipcMicros_ - (queried ? query_.ipcBefore : 0)));
    ReplyXml::attr(t, "frcnt", query_.firstBlock ? 1 : 0);
    ReplyXml::attr(t, "frt", (long long)(query_.firstBlock ? (query_.firstBlock - query_.started) / 1000000 : 0));
    ReplyXml::attr(t, "totcnt", (long long)requests_);
    ReplyXml::attr(t, "tott", (long long)total);
    return reply(r.text());
}

bool AgentSession::deltaInfo()
{
    // Delta is reported only for a query that collects it and only after its successful last
    // block.
    if (!collectDelta_)
        return fail(1, "rqst-delta-info without a row-hash query that collects delta");
    if (!queryEnded_)
        return fail(1, "rqst-delta-info before the row-hash query's last block");
    ReplyXml r;
    delta_.report(r.root());
    return reply(r.text());
}

bool AgentSession::initLookup(xmlNodePtr root)
{
    // The old lookup is dropped first, so a failed init leaves none, and checks fail until an init
    // succeeds.
    lookup_.reset();
    TableShape shape;
    RowLayout layout;
    xmlNodePtr partitions = nullptr;
    std::string text;
    int code = readComparePair(root, &shape, &layout, &partitions, &text);
    if (code)
        return fail(code, text);
    if (layout.keyCount == 0)
        return fail(1, "The lookup has no key columns");
    auto lookup = std::make_unique<ConfirmLookup>(shape, layout, truncateSpaces_);
    if (!lookup->prepare(db_, &text))
        return fail(2, text);
    lookup_ = std::move(lookup);
    // Each check is answered with a row image, which deflate does not
    // shrink but whose per-message Huffman trees cost more than the lookup:
    // the answers go in stored blocks of the same deflate stream.
    const bool answered = reply(ReplyXml().text());
    // Stored replies are switched on only after the init reply, so the check answers alone use
    // stored blocks.
    channel_.storeReplies();
    return answered;
}

bool AgentSession::checkRow(const unsigned char* trailer, size_t length)
{
    if (!lookup_)
        return fail(1, "rqst-check-row-oos before rqst-init-lookup");
    // The count rises before the trailer is parsed, so malformed checks count toward the test
    // switch too.
    if (options_.testEndAfterChecks >= 0 && checksAnswered_ >= options_.testEndAfterChecks) {
        log_.line("test switch: ending after %d checks", checksAnswered_);
        channel_.close();
        return false;
    }
    ++checksAnswered_;
    // u32 bodyLen, then u16 optype, u16 status, u16 reserved, u32 time and
    // the optional 'S' and 'T' rows, each u32 length and image.
    if (length < 4)
        return fail(1, "Check request without its row");
    uint32_t bodyLength = getU32(trailer);
    // The body holds at least its 10-byte header. For example, a 39-byte trailer carries
    // bodyLength 35: the header plus one row block of 5 + 20 bytes.
    if (bodyLength < 10 || size_t(bodyLength) != length - 4)
        return fail(1, "Check request trailer has a wrong length");
    const unsigned char* p = trailer + 4;
    const unsigned char* end = p + bodyLength;
    int optype = (p[0] << 8) | p[1];
    p += 10;
    const unsigned char* rows[2] = {nullptr, nullptr};
    size_t rowLengths[2] = {0, 0};
    while (p < end) {
        // Each row block is a tag byte, S or T, and a 4-byte big-endian length; a repeated tag
        // keeps the last row.
        if (end - p < 5 || (*p != 'S' && *p != 'T'))
            return fail(1, "Check request trailer holds a bad row block");
        int which = *p == 'S' ? 0 : 1;
        uint32_t n = getU32(p + 1);
        if (size_t(end - p - 5) < n)
            return fail(1, "Check request row runs past the trailer");
        rows[which] = p + 5;
        rowLengths[which] = n;
        p += 5 + n;
    }
    // optype 3 checks the S row and 2 the T row. optype 1 checks the row of this agent's own side,
    // as readComparePair set it, and other values are refused.
    int which = optype == 3 ? 0 : optype == 2 ? 1 : optype == 1 ? (isSourceSide_ ? 0 : 1) : -1;
    if (which < 0)
        return fail(1, "Unknown operation type " + std::to_string(optype));
    if (!rows[which])
        return fail(1, std::string("Check request lacks its ") + (which ? "'T'" : "'S'") + " row");
    std::string error;
    int code = lookup_->check(rows[which], rowLengths[which], &payload_, &error);
    if (code)
        return fail(code, error);
    // Built on the first check and reused for every later one; the looked-up row image follows it
    // as payload_.
    static const std::string kDone = ReplyXml().text(); // the same for every check
    return reply(kDone, payload_.data(), payload_.size());
}
