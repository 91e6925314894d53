// XML document utilities (component "korvessa.xmlutl").
#include "app/korvessa/xmlutl.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "qvlib/qvapp/pcsutl.h"
#include "qvlib/qvstd/memutl.h"

extern char** environ;

namespace {

// The library sets up its global state on first use, and that set-up is not
// safe on two threads at once (the two sides of a run start their agents at
// the same time): it is done once, before any document is made or parsed.
void initialiseLibrary()
{
    // A function-local static is initialised exactly once, and the language makes callers on other
    // threads wait until that initialisation is done.
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
}

// Parsing never reaches the network and leaves entity references unexpanded.
const int kParseOptions = XML_PARSE_NONET;

// These limits bound the paths that XMLUTL_findChildByPath accepts: a path of more than 20 steps,
// or a step longer than 49 bytes, finds nothing.
const int kMaxSteps = 20;
const size_t kMaxStepLength = 49;

// This table is searched by exact name in XMLUTL_findArgType. A null name is looked up as "", the
// name of the first entry.
const XMLUTL_ARG_TYPE kArgTypes[] = {
    {"", 17, 1, 0},
    {"assignment-list", 1, 1, 1},
    {"bool", 2, 0, 0},
    {"dayofweek", 3, 1, 0},
    {"dtspec", 4, 1, 0},
    {"enclosed-params", 5, 1, 0},
    {"enclosed-string", 6, 1, 0},
    {"expression", 7, 1, 0},
    {"filename", 8, 1, 0},
    {"iphost", 9, 1, 0},
    {"item-list", 10, 1, 1},
    {"quoted-string", 11, 1, 0},
    {"number", 12, 1, 0},
    {"string", 13, 1, 0},
    {"time", 14, 1, 0},
    {"timeunits", 15, 1, 0},
    {"units-type", 16, 1, 0},
};

const xmlChar* X(const char* s)
{
    return reinterpret_cast<const xmlChar*>(s);
}
const char* C(const xmlChar* s)
{
    return reinterpret_cast<const char*>(s);
}

// A node without a name never matches.
bool nameIs(xmlNodePtr node, const char* name)
{
    return node->name && strcmp(C(node->name), name) == 0;
}

// The attribute's value: the content of its first child.
const char* attrValue(xmlAttrPtr a)
{
    // Only the first child's content is read. An attribute with no children reads as "".
    if (a->children && a->children->content)
        return C(a->children->content);
    return "";
}

xmlAttrPtr findAttr(xmlNodePtr node, const char* name)
{
    // Only element nodes carry attributes here, so any other node, or a null node, has none.
    if (!node || node->type != XML_ELEMENT_NODE)
        return nullptr;
    for (xmlAttrPtr a = node->properties; a; a = a->next)
        if (a->name && strcmp(C(a->name), name) == 0)
            return a;
    return nullptr;
}

std::string vformat(size_t limit, const char* format, va_list ap)
{
    // The result is cut to limit bytes. The selecting functions pass 1000 or 5000.
    std::vector<char> buf(limit + 1);
    vsnprintf(buf.data(), buf.size(), format, ap);
    return buf.data();
}

// What the error callback finds through the parser context: the caller's
// record and the length of the text it gave. The parser's own input may be a
// converted copy of another length (a UTF-16 text becomes UTF-8), so the line
// is looked up in the caller's text within the caller's length only.
struct ParseErrorTarget {
    // This is the caller's record, into which the first error is written.
    XMLUTL_PARSE_ERROR* error;
    // The caller's text length. It bounds the search for the error line.
    int32_t length;
};

void parseErrorCallback(void* ctx, const char* format, ...)
{
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(ctx);
    ParseErrorTarget* target = static_cast<ParseErrorTarget*>(parser->_private);
    if (!target || !target->error)
        return;
    XMLUTL_PARSE_ERROR* err = target->error;
    // Only the first error fills the record. Later ones are counted and otherwise dropped.
    if (err->errorCount++ > 0)
        return;
    va_list ap;
    va_start(ap, format);
    vsnprintf(err->message, sizeof err->message, format, ap);
    va_end(ap);
    err->line = parser->input ? parser->input->line : 0;
    // Locate that line in the source.
    const char* src = err->source;
    const char* end = src + target->length;
    const char* p = src;
    for (int32_t n = 1; n < err->line && p < end; ++p)
        if (*p == '\n')
            ++n;
    const char* q = p;
    while (q < end && *q != '\n')
        ++q;
    err->lineStart = p;
    err->lineLength = int32_t(q - p);
}

void fillDoc(XMLUTL_DOC* doc, xmlDocPtr parsed)
{
    // The root and the XPath context are both taken from the parsed document. XMLUTL_freeDocument
    // releases all three.
    doc->doc = parsed;
    doc->root = xmlDocGetRootElement(parsed);
    doc->xpath = xmlXPathNewContext(parsed);
}

xmlXPathObjectPtr evaluate(xmlXPathContextPtr ctx, const std::string& expr)
{
    if (!ctx)
        return nullptr;
    xmlXPathObjectPtr r = xmlXPathEvalExpression(X(expr.c_str()), ctx);
    // A failed evaluation, a result that is not a node set and an empty node set all answer null.
    // Callers can therefore index nodeTab[0] without checking the count.
    if (r && (!r->nodesetval || r->nodesetval->nodeNr == 0)) {
        xmlXPathFreeObject(r);
        return nullptr;
    }
    return r;
}

xmlNodePtr firstOf(xmlXPathContextPtr ctx, const std::string& expr)
{
    xmlXPathObjectPtr r = evaluate(ctx, expr);
    if (!r)
        return nullptr;
    // The node belongs to the document, not to the XPath result, so it stays valid after the
    // result is freed.
    xmlNodePtr n = r->nodesetval->nodeTab[0];
    xmlXPathFreeObject(r);
    return n;
}

} // namespace

// ---- building ----

int XMLUTL_newDocument(const char* rootName, XMLUTL_DOC* doc)
{
    initialiseLibrary();
    // Zeroing leaves xpath null, because no XPath context is made for a new document. Selections
    // on it find nothing, since evaluate answers null for a null context.
    memset(doc, 0, sizeof *doc);
    doc->doc = xmlNewDoc(X("1.0"));
    doc->root = xmlNewDocNode(doc->doc, nullptr, X(rootName), nullptr);
    xmlDocSetRootElement(doc->doc, doc->root);
    return 1;
}

xmlNodePtr XMLUTL_newChild(xmlNodePtr parent, const char* name)
{
    return xmlNewChild(parent, nullptr, X(name), nullptr);
}

xmlNodePtr XMLUTL_newNode(const char* name)
{
    initialiseLibrary();
    return xmlNewNode(nullptr, X(name));
}

xmlAttrPtr XMLUTL_newProp(xmlNodePtr node, const char* name, const char* value)
{
    return xmlNewProp(node, X(name), X(value));
}

xmlAttrPtr XMLUTL_setProp(xmlNodePtr node, const char* name, const char* value)
{
    return xmlSetProp(node, X(name), X(value));
}

xmlAttrPtr XMLUTL_newBoolProp(xmlNodePtr node, const char* name, int flag)
{
    // A flag is written as "y" or "n".
    return XMLUTL_newProp(node, name, flag ? "y" : "n");
}

xmlAttrPtr XMLUTL_newLongProp(xmlNodePtr node, const char* name, long value)
{
    // 32 bytes hold any 64-bit decimal with its sign.
    char text[32];
    snprintf(text, sizeof text, "%ld", value);
    return XMLUTL_newProp(node, name, text);
}

xmlAttrPtr XMLUTL_newInt64Prop(xmlNodePtr node, const char* name, int64_t value)
{
    char text[32];
    snprintf(text, sizeof text, "%" PRId64, value);
    return XMLUTL_newProp(node, name, text);
}

xmlNodePtr XMLUTL_addComment(xmlNodePtr node, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    // The comment text is cut at 1000 bytes.
    std::string text = vformat(1000, format, ap);
    va_end(ap);
    xmlNodePtr c = xmlNewComment(X(text.c_str()));
    return xmlAddChild(node, c);
}

xmlNodePtr XMLUTL_copyChild(xmlNodePtr parent, xmlNodePtr node)
{
    // The node is copied deeply into the parent's document, and the source node stays where it
    // was.
    xmlNodePtr copy = xmlDocCopyNode(node, parent->doc, 1);
    return copy ? xmlAddChild(parent, copy) : nullptr;
}

// ---- parsing and writing ----

xmlDocPtr XMLUTL_parseMemory(const char* text, int32_t length, XMLUTL_PARSE_ERROR* error)
{
    initialiseLibrary();
    if (!text || length < 0)
        return nullptr;
    // The context reads the caller's text in place, so text must stay valid until the parse
    // returns.
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(text, length);
    if (!ctxt)
        return nullptr;
    xmlCtxtUseOptions(ctxt, kParseOptions);
    error->errorCount = 0;
    error->source = text;
    error->message[0] = '\0';
    error->line = 0;
    error->lineStart = nullptr;
    error->lineLength = 0;
    // With recovery off, the first error ends well-formedness. Clearing the structured handler
    // sends messages through the printf-style callback above.
    ctxt->recovery = 0;
    ctxt->sax->error = parseErrorCallback;
    ctxt->sax->serror = nullptr;
    ParseErrorTarget target = {error, length};
    // The target lives on this stack frame and is reached only while xmlParseDocument runs below.
    ctxt->_private = &target;
    xmlParseDocument(ctxt);
    xmlDocPtr doc = ctxt->myDoc;
    // A document that is not well-formed, or any reported error, discards the partial tree. The
    // caller then gets null, and the error record holds the first message.
    if (!ctxt->wellFormed || error->errorCount > 0) {
        if (doc)
            xmlFreeDoc(doc);
        doc = nullptr;
    }
    // The document is detached before the context is freed, and the caller owns the returned
    // document.
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
    return doc;
}

int XMLUTL_parseFile(const char* fileName, XMLUTL_DOC* doc)
{
    initialiseLibrary();
    // The file is parsed with the same options as memory parsing, so no network access happens and
    // entities stay unexpanded.
    xmlDocPtr d = xmlReadFile(fileName, nullptr, kParseOptions);
    if (!d)
        return 0;
    fillDoc(doc, d);
    return 1;
}

int XMLUTL_parseMemoryDoc(const char* text, int32_t length, XMLUTL_DOC* doc)
{
    initialiseLibrary();
    if (!text || length < 0)
        return 0;
    xmlDocPtr d = xmlReadMemory(text, length, nullptr, nullptr, kParseOptions);
    if (!d)
        return 0;
    fillDoc(doc, d);
    return 1;
}

xmlNodePtr XMLUTL_parseRoot(const char* text)
{
    initialiseLibrary();
    if (!text)
        return nullptr;
    xmlDocPtr d = xmlReadMemory(text, int(strlen(text)), nullptr, nullptr, kParseOptions);
    if (!d)
        return nullptr;
    xmlNodePtr root = xmlDocGetRootElement(d);
    if (!root)
        xmlFreeDoc(d);
    return root;
}

void XMLUTL_freeDocument(XMLUTL_DOC* doc)
{
    // The XPath context refers to the document, so it is freed first. The nulled fields make a
    // repeated call do nothing.
    if (doc->xpath)
        xmlXPathFreeContext(doc->xpath);
    if (doc->doc)
        xmlFreeDoc(doc->doc);
    doc->xpath = nullptr;
    doc->doc = nullptr;
    doc->root = nullptr;
}

int XMLUTL_dumpNode(xmlDocPtr doc, xmlNodePtr node, char** text, int32_t capacity, int32_t* newCapacity)
{
    initialiseLibrary();
    if (!doc)
        doc = node->doc;
    xmlBufferPtr buf = xmlBufferCreate();
    if (!buf)
        return 0;
    // The node is dumped with its children, starting at indentation level 1 and with formatting
    // on.
    xmlNodeDump(buf, doc, node, 1, 1);
    int32_t dumped = int32_t(xmlBufferLength(buf));
    int32_t n = dumped + 1;
    *newCapacity = capacity;
    // The buffer is replaced or grown whenever the text plus its terminator does not fit. For a
    // capacity of 100 and a 120-byte dump, n is 121, the buffer becomes 121 bytes and *newCapacity
    // is 121.
    if (n >= capacity || !*text) {
        // A missing buffer or a zero capacity gets a fresh allocation. Otherwise the existing
        // buffer is reallocated, so *text must come from the same allocator.
        char* mem =
            (!*text || capacity == 0) ? static_cast<char*>(qvMalloc(n)) : static_cast<char*>(qvRealloc(*text, n));
        if (!mem) {
            xmlBufferFree(buf);
            return 0;
        }
        *text = mem;
        *newCapacity = n;
    }
    memcpy(*text, xmlBufferContent(buf), size_t(dumped));
    (*text)[dumped] = '\0';
    xmlBufferFree(buf);
    return 1;
}

namespace {

// The desktop's viewer program found along PATH, or "" when there is none.
std::string findViewer()
{
    const char* path = getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    // Using "<=" lets the last entry be processed too. Empty entries, as in "/usr/bin::/bin", are
    // skipped.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            std::string candidate = folder + "/xdg-open";
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return "";
}

} // namespace

int XMLUTL_saveAndShow(const char* fileName, xmlDocPtr doc)
{
    // The answer is 0 only when saving fails. Whether the viewer starts does not change the
    // result.
    if (xmlSaveFormatFile(fileName, doc, 1) < 0)
        return 0;
    // A debugging aid: hand the file to the desktop's viewer through the
    // library's process start, without a shell. The start splits its command
    // line at blanks outside double quotes, so a path that a quote cannot
    // carry intact starts no viewer.
    const std::string viewer = findViewer();
    if (viewer.empty() || viewer.find_first_of(" \t\"") != std::string::npos || strchr(fileName, '"'))
        return 1;
    // The whole path is wrapped in double quotes, so a path with blanks reaches the viewer as one
    // argument.
    const std::string argument = std::string("\"") + fileName + "\"";
    qvProcessStartupParams params;
    if (qvInitProcessStartupParams(&params, viewer.c_str(), argument.c_str())) {
        // The call waits until the viewer exits.
        qvSetWaitForChildCompletion(&params, 1);
        qvStartProcess(&params);
    }
    return 1;
}

void XMLUTL_printTree(xmlNodePtr node, int depth)
{
    // Text nodes print nothing themselves. Their content shows as the value of the element above
    // them.
    if (!node || node->type == XML_TEXT_NODE)
        return;
    // Each level adds two spaces of indentation before the name, and the indented name fills a
    // column of 30.
    std::string head(size_t(depth > 0 ? depth * 2 : 0), ' ');
    head += node->name ? C(node->name) : "";
    printf("%-30s", head.c_str());
    xmlNodePtr first = node->children;
    // A value is printed only when the first child is a non-blank node named "text".
    if (first && first->name && strcmp(C(first->name), "text") == 0 && !xmlIsBlankNode(first))
        printf(" value=%s ", first->content ? C(first->content) : "");
    if (node->type == XML_ELEMENT_NODE)
        for (xmlAttrPtr a = node->properties; a; a = a->next)
            if (a->name && strcmp(C(a->name), "text") != 0)
                printf(" %s=%s", C(a->name), attrValue(a));
    printf("\n");
    for (xmlNodePtr c = node->children; c; c = c->next)
        XMLUTL_printTree(c, depth + 1);
}

// ---- reading ----

const char* XMLUTL_getAttribute(xmlNodePtr node, const char* name, const char* defaultValue)
{
    xmlAttrPtr a = findAttr(node, name);
    return a ? attrValue(a) : defaultValue;
}

int XMLUTL_getIntAttribute(xmlNodePtr node, const char* name, int* value)
{
    xmlAttrPtr a = findAttr(node, name);
    if (!a)
        return 0;
    *value = atoi(attrValue(a));
    return 1;
}

int XMLUTL_getInt64Attribute(xmlNodePtr node, const char* name, int64_t* value)
{
    xmlAttrPtr a = findAttr(node, name);
    if (!a)
        return 0;
    int64_t v = 0;
    // When the text is not a number, *value keeps its old content and the answer is still 1.
    if (sscanf(attrValue(a), "%" SCNd64, &v) == 1)
        *value = v;
    return 1;
}

int XMLUTL_getAttributes(xmlNodePtr node, const char** values, ...)
{
    std::vector<const char*> names;
    va_list ap;
    va_start(ap, values);
    // Names are read from the argument list up to the first null or empty name. values needs one
    // slot for each name.
    for (const char* n = va_arg(ap, const char*); n && *n; n = va_arg(ap, const char*))
        names.push_back(n);
    va_end(ap);
    // Every slot is reset to null first, so a name with no matching attribute reads as null, even
    // on a non-element node.
    for (size_t i = 0; i < names.size(); ++i)
        values[i] = nullptr;
    int found = 0;
    if (!node || node->type != XML_ELEMENT_NODE)
        return 0;
    // Each attribute fills at most one slot, the first one whose name equals its own. If a name is
    // listed twice, only its first slot is filled.
    for (xmlAttrPtr a = node->properties; a; a = a->next)
        for (size_t i = 0; i < names.size(); ++i)
            if (a->name && strcmp(C(a->name), names[i]) == 0) {
                values[i] = attrValue(a);
                ++found;
                break;
            }
    return found;
}

int XMLUTL_attributesMatch(xmlNodePtr node, int count, const char** names, const char** values)
{
    for (int i = 0; i < count; ++i) {
        // A null names array, or a null entry in it, ends the check with a match, so a list may
        // end before count.
        if (!names || !names[i])
            return 1;
        const char* v = XMLUTL_getAttribute(node, names[i], "");
        // A missing attribute reads as "". It therefore matches an expected value of "" or null:
        // for example, names {"kind"} with values {nullptr} matches an element without kind.
        if (strcmp(v, values && values[i] ? values[i] : "") != 0)
            return 0;
    }
    return 1;
}

xmlNodePtr XMLUTL_findChildByPath(xmlNodePtr node, const char* path, int count, const char** names, const char** values)
{
    if (!node || !path)
        return nullptr;
    // A leading slash is dropped, so "/params/item" and "params/item" both give the steps "params"
    // and "item".
    if (*path == '/')
        ++path;
    std::vector<std::string> steps;
    const char* p = path;
    for (;;) {
        const char* slash = strchr(p, '/');
        size_t len = slash ? size_t(slash - p) : strlen(p);
        // Steps beyond the limits cannot name an element of ours: no match.
        if (len > kMaxStepLength || steps.size() >= size_t(kMaxSteps))
            return nullptr;
        steps.emplace_back(p, len);
        if (!slash)
            break;
        p = slash + 1;
    }
    xmlNodePtr cur = node;
    for (size_t i = 0; i < steps.size(); ++i) {
        bool last = i + 1 == steps.size();
        xmlNodePtr match = nullptr;
        // At each step the first child with that name is taken, and no other is tried. If the
        // first <a> lacks the wanted <b>, a later <a> is not searched.
        for (xmlNodePtr c = cur->children; c; c = c->next) {
            if (!nameIs(c, steps[i].c_str()))
                continue;
            // Attributes are checked only on the last step, and among children of that name only.
            if (last && !XMLUTL_attributesMatch(c, count, names, values))
                continue;
            match = c;
            break;
        }
        if (!match)
            return nullptr;
        cur = match;
    }
    return cur;
}

xmlNodePtr XMLUTL_findChildWithAttribute(xmlNodePtr node, const char* path, const char* attrName, const char* value)
{
    const char* names[1] = {attrName};
    const char* values[1] = {value};
    // A null attrName gives a count of 0, which makes this a plain path lookup.
    return XMLUTL_findChildByPath(node, path, attrName ? 1 : 0, names, values);
}

xmlNodePtr XMLUTL_findChild(xmlNodePtr node, const char* path)
{
    return XMLUTL_findChildByPath(node, path, 0, nullptr, nullptr);
}

const char* XMLUTL_getChildAttribute(xmlNodePtr node, const char* path, const char* name)
{
    xmlNodePtr child = XMLUTL_findChild(node, path);
    // Null comes back both when the child is missing and when the child lacks the attribute.
    return child ? XMLUTL_getAttribute(child, name, nullptr) : nullptr;
}

XMLUTL_SELECTION* XMLUTL_selectNodes(xmlXPathContextPtr ctx, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string expr = vformat(1000, format, ap);
    va_end(ap);
    xmlXPathObjectPtr r = evaluate(ctx, expr);
    if (!r)
        return nullptr;
    // A selection exists only for a non-empty result. It holds the XPath result until
    // XMLUTL_freeSelection, and its nodes belong to the document.
    XMLUTL_SELECTION* s = static_cast<XMLUTL_SELECTION*>(qvCalloc(int32_t(sizeof(XMLUTL_SELECTION))));
    if (!s) {
        xmlXPathFreeObject(r);
        return nullptr;
    }
    s->result = r;
    s->position = 0;
    s->count = r->nodesetval->nodeNr;
    return s;
}

xmlNodePtr XMLUTL_nextNode(XMLUTL_SELECTION* s)
{
    // Past the last node the call answers null and rewinds to 0, so a loop that runs until null
    // leaves the selection ready for another pass.
    if (s->position < 0 || s->position >= s->count) {
        s->position = 0;
        return nullptr;
    }
    return s->result->nodesetval->nodeTab[s->position++];
}

xmlNodePtr XMLUTL_prevNode(XMLUTL_SELECTION* s)
{
    if (s->position < 0 || s->position >= s->count) {
        s->position = 0;
        return nullptr;
    }
    // The call answers the node at the current position and then steps back one.
    return s->result->nodesetval->nodeTab[s->position--];
}

void XMLUTL_freeSelection(XMLUTL_SELECTION* s)
{
    if (!s)
        return;
    if (s->result)
        xmlXPathFreeObject(s->result);
    qvFree(s);
}

xmlNodePtr XMLUTL_selectNode(xmlXPathContextPtr ctx, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string expr = vformat(5000, format, ap);
    va_end(ap);
    return firstOf(ctx, expr);
}

xmlNodePtr XMLUTL_selectNodeUnder(xmlXPathContextPtr ctx, xmlNodePtr node, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string rest = vformat(5000, format, ap);
    va_end(ap);
    std::string expr = XMLUTL_nodePath(node);
    // The absolute path of node comes first, and a slash is added unless the rest starts with one.
    // Node /map/params with "item" gives "/map/params/item", which names no positions, so it can
    // match under same-named siblings too; the first match is taken.
    if (rest.empty() || rest[0] != '/')
        expr += "/";
    expr += rest;
    return firstOf(ctx, expr);
}

const char* XMLUTL_nodePath(xmlNodePtr node)
{
    // One static buffer serves every call, so each call overwrites the last result. Callers use it
    // or copy it at once.
    static char path[5000];
    std::vector<const char*> names;
    // Names are collected from the node up to the document, then joined root first. Root "map"
    // with child "params" gives "/map/params".
    for (xmlNodePtr n = node; n && n->type != XML_DOCUMENT_NODE; n = n->parent)
        if (n->name)
            names.push_back(C(n->name));
    std::string text;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        text += std::string("/") + *it;
    snprintf(path, sizeof path, "%s", text.c_str());
    return path;
}

// ---- parameter maps ----

void XMLUTL_error(int abend, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string text = vformat(1000, format, ap);
    va_end(ap);
    printf("Error: %s\n", text.c_str());
    // With abend set, the call never returns: the process exits with status 99 after stdout is
    // flushed.
    if (abend) {
        printf("*** Abending ***\n");
        fflush(stdout);
        exit(99);
    }
}

xmlNodePtr XMLUTL_importNode(xmlNodePtr node)
{
    const char* name = XMLUTL_getAttribute(node, "docname", "");
    // A missing docname ends the process through XMLUTL_error, so the code below always has a
    // name.
    if (!*name)
        XMLUTL_error(1, "could not find docname property for import node");
    xmlDocPtr imported = xmlReadFile(name, nullptr, kParseOptions);
    xmlNodePtr root = imported ? xmlDocGetRootElement(imported) : nullptr;
    if (!root) {
        if (imported)
            xmlFreeDoc(imported);
        XMLUTL_error(1, "could not import document %s", name);
        return nullptr;
    }
    // The imported root is copied deeply into this document in place of the import element. The
    // element passed in is freed, so the caller must use the returned copy instead.
    xmlNodePtr copy = xmlDocCopyNode(root, node->doc, 1);
    xmlReplaceNode(node, copy);
    xmlFreeNode(node);
    xmlFreeDoc(imported);
    return copy;
}

int XMLUTL_loadParamMap(const char* fileName, XMLUTL_PARAM_MAP* map)
{
    memset(map, 0, sizeof *map);
    // A file that cannot be parsed ends the process, so d holds a parsed document from here on.
    if (!XMLUTL_parseFile(fileName, &map->doc))
        XMLUTL_error(1, "could not load xml map %s", fileName);
    XMLUTL_DOC* d = &map->doc;

    // Imports: each pass replaces what it found, until none are left.
    for (;;) {
        // An imported document may contain <import> elements of its own; these are found and
        // replaced on the next pass.
        XMLUTL_SELECTION* imports = XMLUTL_selectNodes(d->xpath, "//import");
        if (!imports)
            break;
        for (xmlNodePtr n = XMLUTL_nextNode(imports); n; n = XMLUTL_nextNode(imports))
            XMLUTL_importNode(n);
        XMLUTL_freeSelection(imports);
        // The root is read again, in case the root element itself was an import that has been
        // replaced.
        d->root = xmlDocGetRootElement(d->doc);
    }

    const char* rootName = C(d->root->name);
    // Each child of abstracttypes is a template. Every element under params whose argtype names a
    // template is replaced by a copy of that template.
    XMLUTL_SELECTION* types = XMLUTL_selectNodes(d->xpath, "/%s/abstracttypes/*", rootName);
    if (types) {
        bool replaced = true;
        // Passes repeat until one makes no replacement. A template that itself carries an argtype
        // is expanded again in a later pass.
        while (replaced) {
            replaced = false;
            types->position = 0;
            for (xmlNodePtr type = XMLUTL_nextNode(types); type; type = XMLUTL_nextNode(types)) {
                // The template's element name is placed inside single quotes as the argtype value
                // to match.
                XMLUTL_SELECTION* uses =
                    XMLUTL_selectNodes(d->xpath, "/%s/params//*[@argtype='%s']", rootName, C(type->name));
                if (!uses)
                    continue;
                for (xmlNodePtr param = XMLUTL_nextNode(uses); param; param = XMLUTL_nextNode(uses)) {
                    xmlNodePtr copy = xmlDocCopyNode(type, d->doc, 1);
                    // The copy takes the parameter's name, keeps the template's attributes, and
                    // has the parameter's attributes other than argtype set over them.
                    xmlNodeSetName(copy, param->name);
                    for (xmlAttrPtr a = param->properties; a; a = a->next)
                        if (strcmp(C(a->name), "argtype") != 0)
                            xmlSetProp(copy, a->name, X(attrValue(a)));
                    // The parameter's children are moved rather than copied, after the template's
                    // children. The emptied parameter is then freed.
                    while (param->children) {
                        xmlNodePtr child = param->children;
                        xmlUnlinkNode(child);
                        xmlAddChild(copy, child);
                    }
                    xmlReplaceNode(param, copy);
                    xmlFreeNode(param);
                    // Every substituted node is printed to stdout as a tree.
                    XMLUTL_printTree(copy, 1);
                    replaced = true;
                }
                XMLUTL_freeSelection(uses);
            }
        }
        XMLUTL_freeSelection(types);
    }

    // The params element is looked up under the root's absolute path, and its absence ends the
    // process.
    map->params = XMLUTL_selectNode(d->xpath, "%s/params", XMLUTL_nodePath(d->root));
    if (!map->params)
        XMLUTL_error(1, "missing <params> node in xml map");
    return 1;
}

xmlNodePtr XMLUTL_findWildcardParam(XMLUTL_PARAM_MAP* map, xmlNodePtr node, const char* text)
{
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        // Only child elements with wc="true" take part, and the first in document order whose name
        // is a prefix of text wins. Child "opt" with text "option" matches, and wildcardLength
        // becomes 3.
        if (strcmp(XMLUTL_getAttribute(c, "wc", ""), "true") != 0)
            continue;
        size_t n = strlen(C(c->name));
        if (strncmp(C(c->name), text, n) == 0) {
            map->wildcardLength = int32_t(n);
            return c;
        }
    }
    return nullptr;
}

const XMLUTL_ARG_TYPE* XMLUTL_findArgType(const char* name)
{
    // The search is linear and by exact name.
    for (const XMLUTL_ARG_TYPE& t : kArgTypes)
        if (strcmp(t.name, name ? name : "") == 0)
            return &t;
    return nullptr;
}
