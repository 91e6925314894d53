// XML document utilities over libxml2: building request documents, parsing
// replies with the first error captured, path lookups, dumps, XPath selections
// and parameter maps.
#pragma once

#include <cstdint>
#include <libxml/tree.h>
#include <libxml/xpath.h>

struct XMLUTL_DOC {
    xmlDocPtr doc;
    xmlNodePtr root;
    xmlXPathContextPtr xpath; // null for a built document
};

struct XMLUTL_PARAM_MAP {
    XMLUTL_DOC doc;
    xmlNodePtr params; // the map's "params" element
    int32_t wildcardLength; // length of the last wildcard name matched
};

struct XMLUTL_PARSE_ERROR {
    int32_t errorCount;
    const char* source;
    char message[10000]; // text of the first error
    int32_t line; // its line number, from 1
    const char* lineStart; // that line in the source
    int32_t lineLength; // without its newline
};

struct XMLUTL_SELECTION {
    xmlXPathObjectPtr result;
    int32_t position;
    int32_t count;
};

struct XMLUTL_ARG_TYPE {
    const char* name;
    int32_t id;
    int32_t takesValue; // third column of the type table
    int32_t isList; // fourth column
};

// Building
int XMLUTL_newDocument(const char* rootName, XMLUTL_DOC* doc);
xmlNodePtr XMLUTL_newChild(xmlNodePtr parent, const char* name);
xmlNodePtr XMLUTL_newNode(const char* name);
xmlAttrPtr XMLUTL_newProp(xmlNodePtr node, const char* name, const char* value);
xmlAttrPtr XMLUTL_setProp(xmlNodePtr node, const char* name, const char* value);
xmlAttrPtr XMLUTL_newBoolProp(xmlNodePtr node, const char* name, int flag);
xmlAttrPtr XMLUTL_newLongProp(xmlNodePtr node, const char* name, long value);
xmlAttrPtr XMLUTL_newInt64Prop(xmlNodePtr node, const char* name, int64_t value);
xmlNodePtr XMLUTL_addComment(xmlNodePtr node, const char* format, ...) __attribute__((format(printf, 2, 3)));
xmlNodePtr XMLUTL_copyChild(xmlNodePtr parent, xmlNodePtr node);

// Parsing and writing. Parsing never fetches from the network and never
// substitutes entities.
xmlDocPtr XMLUTL_parseMemory(const char* text, int32_t length, XMLUTL_PARSE_ERROR* error);
int XMLUTL_parseFile(const char* fileName, XMLUTL_DOC* doc);
int XMLUTL_parseMemoryDoc(const char* text, int32_t length, XMLUTL_DOC* doc);
xmlNodePtr XMLUTL_parseRoot(const char* text);
void XMLUTL_freeDocument(XMLUTL_DOC* doc);
int XMLUTL_dumpNode(xmlDocPtr doc, xmlNodePtr node, char** text, int32_t capacity, int32_t* newCapacity);
int XMLUTL_saveAndShow(const char* fileName, xmlDocPtr doc);
void XMLUTL_printTree(xmlNodePtr node, int depth);

// Reading
const char* XMLUTL_getAttribute(xmlNodePtr node, const char* name, const char* defaultValue);
int XMLUTL_getIntAttribute(xmlNodePtr node, const char* name, int* value);
int XMLUTL_getInt64Attribute(xmlNodePtr node, const char* name, int64_t* value);
// Names end with an empty text.
int XMLUTL_getAttributes(xmlNodePtr node, const char** values, ...);
xmlNodePtr XMLUTL_findChildByPath(xmlNodePtr node, const char* path, int count, const char** names,
                                  const char** values);
xmlNodePtr XMLUTL_findChildWithAttribute(xmlNodePtr node, const char* path, const char* attrName, const char* value);
xmlNodePtr XMLUTL_findChild(xmlNodePtr node, const char* path);
const char* XMLUTL_getChildAttribute(xmlNodePtr node, const char* path, const char* name);
int XMLUTL_attributesMatch(xmlNodePtr node, int count, const char** names, const char** values);
XMLUTL_SELECTION* XMLUTL_selectNodes(xmlXPathContextPtr ctx, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
xmlNodePtr XMLUTL_nextNode(XMLUTL_SELECTION* selection);
xmlNodePtr XMLUTL_prevNode(XMLUTL_SELECTION* selection);
void XMLUTL_freeSelection(XMLUTL_SELECTION* selection);
xmlNodePtr XMLUTL_selectNode(xmlXPathContextPtr ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
xmlNodePtr XMLUTL_selectNodeUnder(xmlXPathContextPtr ctx, xmlNodePtr node, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
const char* XMLUTL_nodePath(xmlNodePtr node);

// Parameter maps
int XMLUTL_loadParamMap(const char* fileName, XMLUTL_PARAM_MAP* map);
xmlNodePtr XMLUTL_importNode(xmlNodePtr node);
xmlNodePtr XMLUTL_findWildcardParam(XMLUTL_PARAM_MAP* map, xmlNodePtr node, const char* text);
const XMLUTL_ARG_TYPE* XMLUTL_findArgType(const char* name);
void XMLUTL_error(int abend, const char* format, ...) __attribute__((format(printf, 2, 3)));
