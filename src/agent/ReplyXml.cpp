/*
 * Builds one reply as a libxml2 tree. The constructor makes an IPC root with code 0. child and
 * attr hang elements, text and attributes beneath it. text serializes only the root element, so no
 * XML declaration is written. The destructor frees the document and with it every node made
 * through child.
 */
#include "agent/ReplyXml.h"

namespace {

const xmlChar* x(const char* s)
{
    return reinterpret_cast<const xmlChar*>(s);
}

} // namespace

ReplyXml::ReplyXml()
{
    doc_ = xmlNewDoc(x("1.0"));
    root_ = xmlNewNode(nullptr, x("IPC"));
    xmlDocSetRootElement(doc_, root_);
    xmlNewProp(root_, x("code"), x("0"));
}

ReplyXml::~ReplyXml()
{
    xmlFreeDoc(doc_);
}

xmlNodePtr ReplyXml::child(xmlNodePtr parent, const char* name, const std::string* text)
{
    xmlNodePtr node = xmlNewChild(parent, nullptr, x(name), nullptr);
    if (text)
        xmlNodeAddContent(node, x(text->c_str()));
    return node;
}

void ReplyXml::attr(xmlNodePtr node, const char* name, const std::string& value)
{
    xmlNewProp(node, x(name), x(value.c_str()));
}

void ReplyXml::attr(xmlNodePtr node, const char* name, long long value)
{
    attr(node, name, std::to_string(value));
}

std::string ReplyXml::text() const
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc_, root_, 0, 0);
    std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return out;
}

std::string ReplyXml::error(int code, const std::string& message)
{
    ReplyXml reply;
    // xmlSetProp replaces the code 0 the constructor set instead of adding a second code
    // attribute.
    xmlSetProp(reply.root_, x("code"), x(std::to_string(code).c_str()));
    attr(reply.root_, "msg", message);
    return reply.text();
}
