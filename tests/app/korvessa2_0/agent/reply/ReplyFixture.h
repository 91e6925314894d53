#pragma once
// Agent replies for the reader tests: from a fixture file beside the tests or
// from a text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/agent/xml/IpcXml.h"

inline MetaResult replyFromText(const std::string& text)
{
    IpcXml document;
    EXPECT_TRUE(document.parse(text.c_str())) << text;
    return MetaResult(document);
}

inline MetaResult replyFromFile(const std::string& name)
{
    std::ifstream in(std::string(KORV_REPLY_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream text;
    text << in.rdbuf();
    return replyFromText(text.str());
}

// A reply whose envelope reads and whose kind is selected.
inline MetaResult selected(const std::string& name, int kind)
{
    MetaResult reply = replyFromFile(name);
    EXPECT_TRUE(reply.setError());
    EXPECT_EQ(0, reply.getErrorCode());
    EXPECT_TRUE(reply.selectKind(kind)) << name;
    return reply;
}

inline std::string element(const MetaResultObject& item, int32_t kind)
{
    for (const MetaResultObjectElement& e : item.getElements())
        if (e.getKind() == kind)
            return e.getValue();
    return "<absent>";
}
