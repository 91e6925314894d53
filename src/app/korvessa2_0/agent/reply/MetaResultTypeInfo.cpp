// The datatype-catalogue and agent-information readers.
#include <cstdlib>

#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/agent/reply/MetaResultImp.h"
#include "app/korvessa2_0/agent/reply/ReplyXml.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/defs/format/DatatypeNumber.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"

using replyxml::attr;
using replyxml::attrIs;
using replyxml::isElement;

namespace {

// Logs message as data rather than as a format, and returns false so callers can return its result
// directly.
bool fail(const char* message)
{
    Logger::log(logger, Logger::Error, 0, "%s", message);
    return false;
}

// format must take exactly one %s, which is filled with value.
bool failWith(const char* format, const char* value)
{
    Logger::log(logger, Logger::Error, 0, format, value);
    return false;
}

// Adds one datatype per type child of type-info/types. The read stops with false at the first type
// that is missing format or name, or whose format name formatFromName does not know.
bool readTypes(xmlNodePtr types, QVConnectionDatatypes& catalogue)
{
    for (xmlNodePtr node = types->children; node != nullptr; node = node->next) {
        if (!isElement(node, "type"))
            continue;
        int32_t number = kUnknownDatatypeNumber;
        if (const char* typenum = attr(node, "typenum")) {
            // A typenum that is not a whole decimal is logged but is not fatal: atoi still reads
            // its leading digits, so "12x" gives 12 and "x" gives 0.
            if (!MetaResultObjectElement::isDecimal(typenum, nullptr))
                Logger::log(logger, Logger::Error, 0,
                            "getConnectionDatatypes(). 'type-info/types[@typenum]' is not a decimal number");
            number = std::atoi(typenum);
        }
        const char* formatName = attr(node, "format");
        // format is checked before name, yet an unknown format is reported only once name is
        // known, since that message quotes the name.
        if (formatName == nullptr)
            return fail("getConnectionDatatypes(). 'type-info/types[@format]' element missing");
        const QVFormat::Format format = formatFromName(formatName);
        const char* name = attr(node, "name");
        if (name == nullptr)
            return fail("getConnectionDatatypes(). 'type-info/types[@name]' element missing");
        if (format == QVFormat::None)
            return failWith("getConnectionDatatypes(). 'type-info/types[@name]', '%s' is unrecognized", name);
        // When there is no typenum, or it reads as kUnknownDatatypeNumber, the number is taken
        // from the name.
        if (number == kUnknownDatatypeNumber)
            number = getDatatypeNumber(name);
        catalogue.addDatatype(name, number, format);
    }
    return true;
}

// An optional format name of a conversion: 0 when absent, false when unknown.
bool optionalFormat(xmlNodePtr node, const char* name, const char* message, QVFormat::Format& format)
{
    // format is set before anything else, so it is never left unset on any return.
    format = QVFormat::None;
    const char* text = attr(node, name);
    if (text == nullptr)
        return true;
    format = formatFromName(text);
    // failWith runs only when the name is unknown, and its false becomes the result.
    return format != QVFormat::None || failWith(message, text);
}

// Adds one conversion from the format from for each conversion child. Its target format and order
// are required, while default-format and key-format are optional. The first bad child stops the
// read with false.
bool readConversions(xmlNodePtr formatNode, QVFormat::Format from, QVConnectionDatatypes& catalogue)
{
    for (xmlNodePtr node = formatNode->children; node != nullptr; node = node->next) {
        if (!isElement(node, "conversion"))
            continue;
        const char* targetName = attr(node, "format");
        if (targetName == nullptr)
            return fail("getConnectionDatatypes(). 'type-info/formats/conversion[@format]' element missing");
        const QVFormat::Format target = formatFromName(targetName);
        if (target == QVFormat::None)
            return failWith("getConnectionDatatypes(). 'type-info/formats/conversion[@format]', '%s' is unrecognized",
                            targetName);
        // optionalFormat always sets this before it is read, to QVFormat::None when the attribute
        // is absent.
        QVFormat::Format system;
        if (!optionalFormat(node, "default-format",
                            "getConnectionDatatypes(). 'type-info/formats/conversion[@system]', '%s' is unrecognized",
                            system))
            return false;
        QVFormat::Format key;
        if (!optionalFormat(
                node, "key-format",
                "getConnectionDatatypes(). 'type-info/formats/conversion[@key=format]', '%s' is unrecognized", key))
            return false;
        const char* order = attr(node, "order");
        if (order == nullptr)
            return fail("getConnectionDatatypes(). 'type-info/formats/conversion[@order]' is missing");
        // order is read with atoi, so text that is not a number gives 0; system-mapped counts only
        // when it is exactly "true".
        catalogue.addConversion(from, target, system, key, std::atoi(order), attrIs(node, "system-mapped", "true"));
    }
    return true;
}

// Adds each format child with its precision, scaling and timezone flags, each true only for
// exactly "true", and then adds its conversions.
bool readFormats(xmlNodePtr formats, QVConnectionDatatypes& catalogue)
{
    for (xmlNodePtr node = formats->children; node != nullptr; node = node->next) {
        if (!isElement(node, "format"))
            continue;
        const char* name = attr(node, "name");
        if (name == nullptr)
            return fail("getConnectionDatatypes(). 'type-info/formats[@name]' element missing");
        const QVFormat::Format format = formatFromName(name);
        if (format == QVFormat::None)
            return failWith("getConnectionDatatypes(). 'type-info/formats[@name]', '%s' is unrecognized", name);
        catalogue.addFormat(QVFormat(format, attrIs(node, "precision", "true"), attrIs(node, "scaling", "true"),
                                     attrIs(node, "timezone", "true")));
        // Every format compares as itself, first and system-mapped.
        catalogue.addConversion(format, format, format, format, 0, true);
        // A bad conversion stops the whole read, so formats after it are never added.
        if (!readConversions(node, format, catalogue))
            return false;
    }
    return true;
}

} // namespace

// Reads the types first and the formats second; the formats element is looked for only after every
// type has been read.
bool MetaResult::getConnectionDatatypes(QVConnectionDatatypes& types)
{
    xmlNodePtr typeInfo = replyxml::child(imp().root(), "type-info");
    if (typeInfo == nullptr)
        return fail("getConnectionDatatypes(). 'type-info' element missing");
    xmlNodePtr typeList = replyxml::child(typeInfo, "types");
    if (typeList == nullptr)
        return fail("getConnectionDatatypes(). 'type-info/types' element missing");
    // A catalogue is cached for the server's life and never refilled once it
    // has entries, so a partly read one must never reach the caller.
    QVConnectionDatatypes catalogue;
    if (!readTypes(typeList, catalogue))
        return false;
    xmlNodePtr formats = replyxml::child(typeInfo, "formats");
    if (formats == nullptr)
        return fail("getConnectionDatatypes(). 'type-info/formats' element missing");
    if (!readFormats(formats, catalogue))
        return false;
    // types is written only here, so it is left untouched on every false return.
    types = catalogue;
    return true;
}

// Collects each agent-info/info-item that has a name into a cleared copy of constInfo. Items
// without a name are skipped, and a missing value is stored as an empty string. The copy is
// cleared before the agent-info check, so a reply without agent-info returns false and leaves the
// copy empty.
bool MetaResult::getAgentInfo(const AgentInfo& constInfo)
{
    AgentInfo info(constInfo);
    info.clear();
    xmlNodePtr agentInfo = replyxml::child(imp().root(), "agent-info");
    if (agentInfo == nullptr)
        return fail("getAgentInfo(). 'agent-info' element missing");
    for (xmlNodePtr node = agentInfo->children; node != nullptr; node = node->next) {
        if (!isElement(node, "info-item"))
            continue;
        const char* name = attr(node, "name");
        if (name == nullptr)
            continue;
        const char* value = attr(node, "value");
        info.addItem(name, value != nullptr ? value : "");
    }
    return true;
}
