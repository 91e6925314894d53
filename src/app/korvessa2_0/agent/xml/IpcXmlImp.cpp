/*
 * Holds one libxml2 tree, created through the XMLUTL helpers, and a stack of open elements that
 * the manipulators push and pop. newDocument must come first. Until it runs, and again after
 * serialize, the stack is empty, so addElement and addAttribute do nothing. serialize dumps the
 * root as text into a DYNBUF and then frees the tree. parse and parseBuffer both go through
 * parseBytes, which frees any current tree before reading a new one.
 */
#include "app/korvessa2_0/agent/xml/IpcXmlImp.h"

#include <cstdio>
#include <cstring>

#include "qvlib/qvstd/memutl.h"

namespace {
const int32_t kTextRoom = 2000; // room a serialised request usually needs
} // namespace

IpcXmlImp::IpcXmlImp()
{
    // Zeroing makes doc_.doc null, which releaseDocument, serialize and getRoot all read as "no
    // document".
    std::memset(&doc_, 0, sizeof doc_);
}

IpcXmlImp::~IpcXmlImp()
{
    releaseDocument();
}

void IpcXmlImp::releaseDocument()
{
    if (doc_.doc)
        xmlFreeDoc(doc_.doc);
    // Zeroed again so a freed tree is never freed twice or dumped; the element stack is left to
    // the callers.
    std::memset(&doc_, 0, sizeof doc_);
}

IpcXmlImp& IpcXmlImp::newDocument(const IpcXml::Document& document)
{
    releaseDocument();
    // The stack may still point into the tree freed just above, so it is emptied before the new
    // root is pushed.
    elements_.clear();
    XMLUTL_newDocument(document.name ? document.name : "EmptyDocument", &doc_);
    // The root becomes the current element, so attributes applied right after Document land on the
    // root; EndDocument later pops it.
    elements_.push_back(doc_.root);
    return *this;
}

IpcXmlImp& IpcXmlImp::addElement(const IpcXml::Element& element)
{
    // With no open element the new child is dropped and nothing is pushed, so a later EndElement
    // pops the enclosing element instead.
    if (xmlNodePtr parent = current())
        elements_.push_back(XMLUTL_newChild(parent, element.name ? element.name : "EmptyElement"));
    return *this;
}

IpcXmlImp& IpcXmlImp::addAttribute(const IpcXml::Attribute& attribute)
{
    xmlNodePtr node = current();
    if (!node)
        return *this;
    const char* name = attribute.name ? attribute.name : "EmptyAttribute";
    if (attribute.isInteger) {
        char text[50];
        // 50 bytes is far more than any int32_t needs: the longest, -2147483648, is 11 characters.
        std::snprintf(text, sizeof text, "%d", int(attribute.intValue));
        XMLUTL_newProp(node, name, text);
    } else {
        XMLUTL_newProp(node, name, attribute.textValue ? attribute.textValue : "");
    }
    return *this;
}

IpcXmlImp& IpcXmlImp::endElement(const IpcXml::EndElement&)
{
    if (!elements_.empty())
        elements_.pop_back();
    return *this;
}

IpcXmlImp& IpcXmlImp::endDocument(const IpcXml::EndDocument&)
{
    if (!elements_.empty())
        elements_.pop_back();
    return *this;
}

bool IpcXmlImp::serialize(DYNBUF& buffer, int32_t reserve)
{
    if (!doc_.doc || !doc_.root)
        return false;
    // Example: reserve 100 on a buffer of capacity 1500 is below 2100, so the buffer is freed and
    // rebuilt with capacity 2100 before anything is written.
    if (buffer.capacity < reserve + kTextRoom) {
        DYNBUF_free(&buffer, 0);
        std::memset(&buffer, 0, sizeof buffer);
        DYNBUF_init(&buffer, reserve + kTextRoom, 0);
    }

    // The dump gets a data area of exactly the text and its NUL.
    char* text = nullptr;
    int32_t size = 0;
    // size counts the text and its NUL, and both are copied below.
    bool dumped = XMLUTL_dumpNode(doc_.doc, doc_.root, &text, 0, &size) == 1;
    // The tree is released whether or not the dump succeeded, so a failed serialize leaves nothing
    // to retry.
    elements_.clear();
    releaseDocument();
    if (!dumped)
        return false;

    // A text that does not fit gets a data area of exactly its size (the
    // buffer's guard byte follows it, as everywhere).
    if ((size >= buffer.capacity - 1 || !buffer.data) && !DYNBUF_alloc(&buffer, size)) {
        qvFree(text);
        return false;
    }
    std::memcpy(buffer.data, text, size_t(size));
    // length grows by size, so it counts exactly the text and NUL only when the buffer started
    // empty.
    buffer.length += size;
    qvFree(text);
    return true;
}

bool IpcXmlImp::parseBytes(const char* text, int32_t length)
{
    releaseDocument();
    if (!text)
        return false;
    XMLUTL_PARSE_ERROR error;
    xmlDocPtr doc = XMLUTL_parseMemory(text, length, &error);
    if (!doc)
        return false;
    doc_.doc = doc;
    doc_.root = xmlDocGetRootElement(doc);
    return true;
}

bool IpcXmlImp::parse(const char* text)
{
    return parseBytes(text, text ? int32_t(std::strlen(text)) : 0);
}

bool IpcXmlImp::parseBuffer(const DYNBUF& buffer)
{
    int32_t length = buffer.data && buffer.length > 0 ? buffer.length : 0;
    // Example: length 10 with a NUL at offset 6 hands 6 bytes to the parser.
    const void* nul = length ? std::memchr(buffer.data, '\0', size_t(length)) : nullptr;
    if (nul)
        length = int32_t(static_cast<const char*>(nul) - buffer.data);
    // A null or empty buffer reaches parseBytes as a zero-length text, not a null one, so the
    // previous document is still released.
    return parseBytes(buffer.data ? buffer.data : "", length);
}

xmlNodePtr IpcXmlImp::getRoot() const
{
    // Reads the root from the tree itself rather than from doc_.root.
    return doc_.doc ? xmlDocGetRootElement(doc_.doc) : nullptr;
}
