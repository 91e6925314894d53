// One reply document: "IPC" with code 0 and the result elements beneath it,
// written as text without an XML declaration. libxml2 escapes every value.
#pragma once

#include <string>

#include <libxml/tree.h>

class ReplyXml {
public:
    ReplyXml();
    ~ReplyXml();
    ReplyXml(const ReplyXml&) = delete;
    ReplyXml& operator=(const ReplyXml&) = delete;

    xmlNodePtr root() const { return root_; }
    static xmlNodePtr child(xmlNodePtr parent, const char* name, const std::string* text = nullptr);
    static void attr(xmlNodePtr node, const char* name, const std::string& value);
    static void attr(xmlNodePtr node, const char* name, long long value);
    std::string text() const;

    // <IPC code="n" msg="text"/>
    static std::string error(int code, const std::string& message);

private:
    xmlDocPtr doc_;
    xmlNodePtr root_;
};
