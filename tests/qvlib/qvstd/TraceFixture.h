#pragma once
// Trace output for the trace tests: lines of a trace file, the text after a
// line's time stamp, and a fixture that traces into a temporary folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TempDir.h"
#include "qvlib/qvstd/tdebug.h"

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> v;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos)
            nl = text.size();
        v.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return v;
}

// The part of a trace line after its "mm/dd hh:mm:ss " timestamp.
inline std::string body(const std::string& line)
{
    return line.size() > 15 ? line.substr(15) : line;
}

// Tracing on into files of a temporary folder for one test.
class TraceFixture : public testing::Test {
protected:
    TempDir tmp;
    std::string base;

    void SetUp() override
    {
        TDEBUG_reset();
        base = tmp.file("trc");
        TDEBUG_buildFileNames(base.c_str());
        TDEBUG_selectCurrentFile();
        g_tdebugState.levelMask = 0xFFFF;
        TDEBUG_start(1);
    }
    void TearDown() override
    {
        TDEBUG_reset();
        g_tdebugState.hexMode = 0;
        g_tdebugState.logMode = 0;
    }
    std::vector<std::string> file(int i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "trc%02d", i);
        return lines(tmp.read(name));
    }
};
