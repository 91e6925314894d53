// The envelope, kind selection and the list and description readers.
#include "app/korvessa2_0/agent/reply/MetaResult.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/korvessa2_0/agent/reply/MetaResultImp.h"
#include "app/korvessa2_0/agent/reply/ReplyXml.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/defs/format/DatatypeNumber.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"

using replyxml::attr;
using replyxml::isElement;

namespace {

// Indexed by Kind. Entry 0 is null, so KindNone has no path, and entry k is the path of kind k.
// The order must follow the enum.
const char* const kKindPaths[] = {nullptr,
                                  "/catalogs",
                                  "/schemas",
                                  "/tables",
                                  "/table-description/columns",
                                  "/table-description/unique-indices",
                                  "/table-description",
                                  "/table-info",
                                  "/type-info",
                                  "/agent-info"};
// There are ten entries, so selectKind accepts kinds 1 to 9.
constexpr int kKindCount = sizeof(kKindPaths) / sizeof(kKindPaths[0]);

const char* const kTypenumMessage = "getNext(). 'columns[@typenum]' is not a decimal number";

// A unique index item: its type, whether it is an alternate key and one
// element per indexed column. Null name or type: skipped with a log line.
bool readIndex(xmlNodePtr node, const char* caller, MetaResultObject& item)
{
    const char* name = attr(node, "name");
    const char* type = attr(node, "type");
    if (name == nullptr || type == nullptr) {
        Logger::log(logger, Logger::Error, 0, "%s. 'unique-indices/index' without name or type skipped", caller);
        return false;
    }
    // Elements are added in this order: kind 1 holds the index type and kind 5 the altkey flag
    // ("true" only for "y"). Then comes one kind 2 element per index-col-name, and a column
    // without text is stored as empty. An index with two columns therefore has four elements.
    item = MetaResultObject(name);
    item.addElement(1, type);
    item.addElement(5, replyxml::attrIs(node, "altkey", "y") ? "true" : "false");
    for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
        if (!isElement(c, "index-col-name"))
            continue;
        const char* column = replyxml::firstText(c);
        item.addElement(2, column != nullptr ? column : "");
    }
    // Only an index with at least one column is an index.
    return item.getElements().size() > 2;
}

// Checks a column's name and type; logs and answers false without them.
bool hasNameAndType(xmlNodePtr node, const char* caller)
{
    if (attr(node, "name") != nullptr && attr(node, "type") != nullptr)
        return true;
    Logger::log(logger, Logger::Error, 0, "%s. 'columns/col' without name or type skipped", caller);
    return false;
}

void addIfPresent(MetaResultObject& item, int32_t kind, xmlNodePtr node, const char* name)
{
    // A missing attribute adds nothing, so the set of element kinds differs from item to item.
    const char* value = attr(node, name);
    if (value != nullptr)
        item.addElement(kind, value);
}

} // namespace

MetaResultImp::~MetaResultImp() = default;

// Only the envelope is logged, never the list items or the payload.
void MetaResultImp::dump()
{
    Logger::log(logger, Logger::Info, 0, "======================================");
    Logger::log(logger, Logger::Info, 0, "Meta Result");
    Logger::log(logger, Logger::Info, 0, "\tError code:     %d", errorCode);
    Logger::log(logger, Logger::Info, 0, "\tError message:  %s", errorCode == 0 ? "No error" : errorMessage.c_str());
}

MetaResult::MetaResult(const IpcXml& reply) : HandleObj(new MetaResultImp(reply))
{ }
MetaResult::MetaResult(const MetaResult& other) : HandleObj(other)
{ }
MetaResult& MetaResult::operator=(const MetaResult& other)
{
    HandleObj::operator=(other);
    return *this;
}
MetaResult::~MetaResult() = default;

// Every MetaResult is built with a MetaResultImp body, and assignment only shares another
// MetaResult's body, which is also one.
MetaResultImp& MetaResult::imp() const
{
    return static_cast<MetaResultImp&>(body());
}

void MetaResult::dump()
{
    imp().dump();
}

bool MetaResult::setError()
{
    MetaResultImp& r = imp();
    xmlNodePtr root = r.root();
    if (!isElement(root, "IPC"))
        return false;
    const char* code = attr(root, "code");
    if (code == nullptr)
        return false;
    r.errorCode = std::atoi(code);
    // The message is cleared first so that a later call on a success reply does not keep an
    // earlier message.
    r.errorMessage.clear();
    if (r.errorCode != 0) {
        const char* message = attr(root, "msg");
        r.errorMessage = message != nullptr ? message : "No message";
    }
    return true;
}

int MetaResult::getErrorCode() const
{
    return imp().errorCode;
}

std::string MetaResult::getErrorMessage() const
{
    return imp().errorCode == 0 ? std::string("No error") : imp().errorMessage;
}

bool MetaResult::selectKind(int kind)
{
    MetaResultImp& r = imp();
    if (kind <= 0 || kind >= kKindCount)
        return false;
    // XMLUTL_findChild takes the kind's slash path from the root. When the reply has a different
    // result element, the answer is false and the previous kind and cursor stay.
    xmlNodePtr element = XMLUTL_findChild(r.root(), kKindPaths[kind]);
    if (element == nullptr)
        return false;
    r.kind = kind;
    // The cursor starts at the first child node, which may be a text node. The readers skip nodes
    // that are not the elements they expect.
    r.cursor = element->children;
    return true;
}

int MetaResult::getKind() const
{
    return imp().kind;
}

std::vector<MetaResultObject> MetaResult::getNext(int count)
{
    MetaResultImp& r = imp();
    std::vector<MetaResultObject> items;
    if (r.kind < KindCatalogs || r.kind > KindUniqueIndices)
        return items;
    const bool counted = r.kind <= KindTables;
    // With a count of 0 or less, kinds 1 to 3 return nothing and leave the cursor where it was.
    while (r.cursor != nullptr && (!counted || static_cast<int>(items.size()) < count)) {
        xmlNodePtr node = r.cursor;
        // The cursor moves before the node is checked, so a skipped node is consumed as well and
        // the next call resumes after it.
        r.cursor = node->next;
        if (counted) {
            const char* name = replyxml::firstText(node);
            // A text node between elements is skipped, as is an element whose first text is
            // missing or blank. Neither counts toward count.
            if (node->type != XML_ELEMENT_NODE || name == nullptr || replyxml::isBlank(name))
                continue;
            MetaResultObject item(name);
            if (r.kind == KindTables) {
                const char* type = attr(node, "type");
                // A table without a type attribute is given "SQL Table" as element kind 6.
                item.addElement(6, type != nullptr ? type : "SQL Table");
            }
            items.push_back(item);
        } else if (r.kind == KindColumns) {
            if (!isElement(node, "col") || !hasNameAndType(node, "getNext()"))
                continue;
            const char* type = attr(node, "type");
            // hasNameAndType has just checked that name and type are present.
            MetaResultObject item(attr(node, "name"));
            item.addElement(3, type);
            // Element kind 4 is the datatype number text; getTypenumText chooses among its three
            // cases.
            item.addElement(4, getTypenumText(attr(node, "typenum"), type, kTypenumMessage));
            addIfPresent(item, 7, node, "is-lob");
            addIfPresent(item, 9, node, "scale");
            addIfPresent(item, 8, node, "precision");
            addIfPresent(item, 11, node, "format");
            items.push_back(item);
        } else {
            MetaResultObject item;
            if (isElement(node, "index") && readIndex(node, "getNext()", item))
                items.push_back(item);
        }
    }
    return items;
}

MetaTableDescription MetaResult::getTableDescription()
{
    MetaResultImp& r = imp();
    MetaTableDescription description;
    const char* caller = "getTableDescription()";
    // Both the columns element and the unique-indices element are looked up with replyxml::sibling
    // from the cursor that selectKind(KindTableDescription) set. If either is missing, that list
    // stays empty.
    xmlNodePtr columns = replyxml::sibling(r.cursor, "columns");
    for (xmlNodePtr node = columns != nullptr ? columns->children : nullptr; node != nullptr; node = node->next) {
        if (!isElement(node, "col") || !hasNameAndType(node, caller))
            continue;
        const char* type = attr(node, "type");
        MetaResultObject item(attr(node, "name"));
        item.addElement(3, type);
        // Here element 12 (the old type) comes between elements 3 and 4, which is not the order
        // getNext uses for columns.
        addIfPresent(item, 12, node, "oldtype");
        item.addElement(4, getTypenumText(attr(node, "typenum"), type, kTypenumMessage));
        addIfPresent(item, 7, node, "is-lob");
        if (const char* precision = attr(node, "precision")) {
            // A precision or scale that is not decimal is logged but still stored, so the
            // description keeps the reply's text.
            if (!MetaResultObjectElement::isDecimal(precision, nullptr))
                Logger::log(logger, Logger::Error, 0,
                            "getTableDescription(). 'columns[@precision]' is not a decimal number");
            item.addElement(8, precision);
        }
        if (const char* scale = attr(node, "scale")) {
            if (!MetaResultObjectElement::isDecimal(scale, nullptr))
                Logger::log(logger, Logger::Error, 0,
                            "getTableDescription(). 'columns[@scale]' is not a decimal number");
            item.addElement(9, scale);
        }
        addIfPresent(item, 10, node, "timezone");
        // The format is taken from comp-fmt and is stored even when formatFromName does not
        // recognize it.
        if (const char* format = attr(node, "comp-fmt")) {
            if (formatFromName(format) == QVFormat::None)
                Logger::log(logger, Logger::Error, 0,
                            "getTableDescription(). 'columns[@format]', '%s' is not recognized", format);
            item.addElement(11, format);
        }
        description.getColumns().push_back(item);
    }
    xmlNodePtr indices = replyxml::sibling(r.cursor, "unique-indices");
    for (xmlNodePtr node = indices != nullptr ? indices->children : nullptr; node != nullptr; node = node->next) {
        MetaResultObject item;
        // The item is fresh on every pass, so a half-filled, rejected index is never added.
        if (isElement(node, "index") && readIndex(node, caller, item))
            description.getIndices().push_back(item);
    }
    return description;
}

std::string MetaResult::getTypenumText(const char* typenum, const char* type, const char* message)
{
    if (typenum != nullptr) {
        if (MetaResultObjectElement::isDecimal(typenum, nullptr))
            return typenum;
        Logger::log(logger, Logger::Error, 0, "%s", message);
        return std::string();
    }
    // Sixteen bytes hold any 32-bit int in decimal, which is at most 11 characters, plus its NUL.
    char text[16];
    // A null type is looked up as the empty name.
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(getDatatypeNumber(type != nullptr ? type : "")));
    return text;
}

void MetaResult::setPayload(const unsigned char* payload, int32_t length)
{
    imp().payload = payload;
    // A null payload, or a length of 0 or less, stores length 0. The pointer itself is stored as
    // given.
    imp().payloadLength = payload != nullptr && length > 0 ? length : 0;
}
const unsigned char* MetaResult::getPayload() const
{
    return imp().payload;
}
int32_t MetaResult::getPayloadLength() const
{
    return imp().payloadLength;
}
