#pragma once
// Body of MetaResult: the reply document, the selected kind with its list
// cursor, the envelope's code and message, and the payload the agent
// connection attached.
#include <cstdint>
#include <libxml/tree.h>
#include <string>

#include "app/korvessa2_0/agent/xml/IpcXml.h"
#include "app/korvessa2_0/core/handles/HandleObjImp.h"

class MetaResultImp : public HandleObjImp {
public:
    explicit MetaResultImp(const IpcXml& reply) : reply(reply) { }
    ~MetaResultImp() override;

    // Logs the error code and message.
    void dump() override;

    xmlNodePtr root() const { return reply.getRoot(); }

    IpcXml reply;
    int kind = 0;
    xmlNodePtr cursor = nullptr;
    int errorCode = 0;
    std::string errorMessage;
    const unsigned char* payload = nullptr;
    int32_t payloadLength = 0;
};
