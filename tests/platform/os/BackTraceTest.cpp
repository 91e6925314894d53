// Back traces: capture, names for normal code, and the signal-safe writer.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "platform/os/BackTrace.h"

namespace {

// Reads back what was written to an anonymous file.
std::string contentsOf(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    // The writer leaves the file offset at the end, so the file is rewound first; otherwise read
    // would return 0 at once.
    lseek(fd, 0, SEEK_SET);
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

// noinline and the empty asm barrier keep this function as a frame of its own, so frame 0 of the
// capture is this function and the symbolizer can name it.
__attribute__((noinline)) int captureInNamedFunction(void** frames, int maximum)
{
    const int count = captureFrames(frames, maximum);
    asm volatile("" ::: "memory"); // keeps the call from becoming a jump
    return count;
}

} // namespace

TEST(BackTraceTest, CapturedFramesStartAtTheCallerAndNameIt)
{
    prepareBackTraces();
    void* frames[32];
    const int count = captureInNamedFunction(frames, 32);
    ASSERT_GE(count, 2);
    const FrameSymbol inner = symbolizeFrame(reinterpret_cast<uintptr_t>(frames[0]));
    EXPECT_NE(std::string::npos, inner.function.find("captureInNamedFunction")) << inner.function;
    EXPECT_NE(std::string::npos, inner.file.find("BackTraceTest.cpp")) << inner.file;
    EXPECT_GT(inner.line, 0);
    EXPECT_FALSE(inner.module.empty());

    const int fd = memfd_create("frames", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    writeFramesSafely(fd, frames, count);
    const std::string text = contentsOf(fd);
    close(fd);
    // Each written frame line begins with two spaces and 0x; rfind with position 0 checks only the
    // very start of the text.
    EXPECT_EQ(0u, text.rfind("  0x", 0)) << text;
    EXPECT_NE(std::string::npos, text.find("captureInNamedFunction")) << text;
    EXPECT_NE(std::string::npos, text.find("BackTraceTest.cpp(")) << text;
}

TEST(BackTraceTest, NothingIsCapturedForNoRoom)
{
    void* frames[1];
    // With no room, the count is 0 and nothing is written into frames.
    EXPECT_EQ(0, captureFrames(frames, 0));
}

TEST(BackTraceTest, UnknownAddressGivesTheUnknownMarkers)
{
    // Address 0x10 lies in no loaded module, so every field falls back to its unknown marker. The
    // address is printed as 16 zero-padded hex digits.
    void* frames[] = {reinterpret_cast<void*>(0x10)};
    const int fd = memfd_create("frames", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    writeFramesSafely(fd, frames, 1);
    const std::string text = contentsOf(fd);
    close(fd);
    EXPECT_EQ("  0x0000000000000010 -- ??? () -- at -- unknown file name --(0)\n", text);
}
