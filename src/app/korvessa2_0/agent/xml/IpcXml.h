#pragma once
// The document of the agent protocol: one libxml2 tree, built as a request or
// parsed from an agent's reply.
//
// A request is built stream style by applying manipulator records to the
// body, left to right, in the order its content takes:
//
//   IpcXmlImp& doc = ...;
//   doc << IpcXml::Document("IPC") << IpcXml::Attribute("type", "rqst-hangup")
//       << IpcXml::Element("table") << IpcXml::Attribute("num-bufs", 10) << IpcXml::EndElement()
//       << IpcXml::EndDocument();
//
// Every attribute sits on the element that is current when it is applied and
// keeps the order of application. Null names become "EmptyDocument",
// "EmptyElement" and "EmptyAttribute", a null text value the empty text.
// serialize writes the text (no XML declaration) and its NUL into a byte
// buffer and consumes the document; parse and parseBuffer read a reply back.
//
// Copies of the handle share one body. One thread at a time.
#include <cstdint>
#include <libxml/tree.h>

#include "app/korvessa2_0/agent/xml/PseudoCatalog.h"
#include "platform/kit/RWHandleBase.h"
#include "qvlib/qvstd/dynbuf.h"

class IpcXmlImp;

class IpcXml : public RWHandleBase {
public:
    // Manipulators: owned by the caller, typically temporaries.
    struct Document {
        explicit Document(const char* name) : name(name) {}
        const char* name;  // the root element's name
    };
    struct Element {
        explicit Element(const char* name) : name(name) {}
        const char* name;
    };
    struct Attribute {
        Attribute(const char* name, const char* textValue)
            : isInteger(false), name(name), intValue(0), textValue(textValue) {}
        Attribute(const char* name, int32_t intValue)
            : isInteger(true), name(name), intValue(intValue), textValue(nullptr) {}
        bool isInteger;
        const char* name;
        int32_t intValue;       // written as signed decimal
        const char* textValue;
    };
    struct EndElement {};
    struct EndDocument {};

    // A new, empty document of its own.
    IpcXml();
    IpcXml(const IpcXml& other);
    IpcXml& operator=(const IpcXml& other);
    ~IpcXml() override;

    // See IpcXmlImp.
    bool serialize(DYNBUF& buffer, int32_t reserve);
    bool parse(const char* text);
    bool parseBuffer(const DYNBUF& buffer);
    xmlNodePtr getRoot() const;

protected:
    IpcXmlImp& imp() const;
};
