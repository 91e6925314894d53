#pragma once
// Small readers over the nodes of an agent reply, shared by the MetaResult
// readers.
#include <cstring>
#include <libxml/tree.h>

#include "app/korvessa/xmlutl.h"

namespace replyxml {

// The attribute's text, or null when the node has no such attribute.
inline const char* attr(xmlNodePtr node, const char* name)
{
    return XMLUTL_getAttribute(node, name, nullptr);
}

inline bool attrIs(xmlNodePtr node, const char* name, const char* value)
{
    const char* text = attr(node, name);
    return text != nullptr && std::strcmp(text, value) == 0;
}

inline bool isElement(xmlNodePtr node, const char* name)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->name != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The first child element of node with that name, or null.
inline xmlNodePtr child(xmlNodePtr node, const char* name)
{
    if (node == nullptr)
        return nullptr;
    for (xmlNodePtr c = node->children; c != nullptr; c = c->next)
        if (isElement(c, name))
            return c;
    return nullptr;
}

// The first sibling from node on (node included) with that name, or null.
inline xmlNodePtr sibling(xmlNodePtr node, const char* name)
{
    for (; node != nullptr; node = node->next)
        if (isElement(node, name))
            return node;
    return nullptr;
}

// The text of the node's first child when that is a text node, else null.
inline const char* firstText(xmlNodePtr node)
{
    if (node == nullptr || node->children == nullptr)
        return nullptr;
    xmlNodePtr c = node->children;
    if ((c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE) || c->content == nullptr)
        return nullptr;
    return reinterpret_cast<const char*>(c->content);
}

inline bool isBlank(const char* text)
{
    for (; *text != '\0'; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    return true;
}

} // namespace replyxml
