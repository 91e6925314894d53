#pragma once
#include <cstdint>
#include <libxml/tree.h>
#include <vector>

#include "app/korvessa/xmlutl.h"
#include "app/korvessa2_0/agent/xml/IpcXml.h"
#include "platform/kit/RWBodyBase.h"

// Body of IpcXml: the document record and the stack of open elements, whose
// top is the current element. With no document the stack is empty; a new
// document leaves exactly its root on the stack.
class IpcXmlImp : public RWBodyBase {
public:
    IpcXmlImp();
    ~IpcXmlImp() override;

    // Releases any current document and starts a new one with only its root.
    IpcXmlImp& newDocument(const IpcXml::Document& document);
    // Appends a child to the current element and makes it current.
    IpcXmlImp& addElement(const IpcXml::Element& element);
    // Appends an attribute to the current element; duplicates are not detected.
    IpcXmlImp& addAttribute(const IpcXml::Attribute& attribute);
    // Both close the current element.
    IpcXmlImp& endElement(const IpcXml::EndElement& end);
    IpcXmlImp& endDocument(const IpcXml::EndDocument& end);

    IpcXmlImp& operator<<(const IpcXml::Document& m) { return newDocument(m); }
    IpcXmlImp& operator<<(const IpcXml::Element& m) { return addElement(m); }
    IpcXmlImp& operator<<(const IpcXml::Attribute& m) { return addAttribute(m); }
    IpcXmlImp& operator<<(const IpcXml::EndElement& m) { return endElement(m); }
    IpcXmlImp& operator<<(const IpcXml::EndDocument& m) { return endDocument(m); }

    // Writes the document as text plus its NUL at the start of the empty
    // buffer, whose length then counts both, and releases the document.
    // reserve: bytes the caller appends behind the NUL. A buffer with less
    // room than reserve + 2000 bytes is first made anew with that capacity
    // (its content is lost); a text that does not fit then gets a data area
    // of exactly its length plus one. False when there is no document.
    bool serialize(DYNBUF& buffer, int32_t reserve);
    // Parses the text up to its NUL into a new document (any current one is
    // released). False for a text that is not well-formed: no document then.
    bool parse(const char* text);
    // As parse, for the text at the start of the buffer's content: it ends at
    // its first NUL or at the buffer's length, whichever comes first.
    bool parseBuffer(const DYNBUF& buffer);
    // The root of the current document; null when there is none.
    xmlNodePtr getRoot() const;

private:
    void releaseDocument();
    bool parseBytes(const char* text, int32_t length);
    xmlNodePtr current() const { return elements_.empty() ? nullptr : elements_.back(); }

    XMLUTL_DOC doc_;
    std::vector<xmlNodePtr> elements_;
};
