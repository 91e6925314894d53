// The password reader of the server and korvcli over a scripted byte source:
// a read that fails part way refuses the file instead of leaving a password
// cut short, and a file holding only a line end is told apart from an empty one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/PasswordFile.h"

namespace {

// One step of the source: bytes to give, or a failure with an errno.
struct Step {
    std::string bytes;
    int error = 0;
};

PasswordFileResult readFrom(const std::vector<Step>& steps, std::string& password)
{
    size_t next = 0;
    return readPasswordBytes(
        [&](char* buffer, size_t size) -> ssize_t {
            if (next == steps.size())
                return 0;
            const Step& step = steps[next++];
            if (step.error) {
                errno = step.error;
                return -1;
            }
            const size_t n = std::min(size, step.bytes.size());
            std::memcpy(buffer, step.bytes.data(), n);
            return static_cast<ssize_t>(n);
        },
        password);
}

} // namespace

TEST(PasswordFile, ReadsFromAByteSource)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        PasswordFileStatus status;
        const char* password;
        const char* reason;
    } cases[] = {
        {"whole text in two reads", {{"sec"}, {"ret\r\n"}}, PasswordFileStatus::Ok, "secret", ""},
        {"interrupted read is retried", {{"sec"}, {"", EINTR}, {"ret\n"}}, PasswordFileStatus::Ok, "secret", ""},
        {"read fails after some bytes", {{"sec"}, {"", EIO}}, PasswordFileStatus::ReadFailed, "", "Input/output error"},
        {"read fails at once", {{"", EIO}}, PasswordFileStatus::ReadFailed, "", "Input/output error"},
        {"no byte at all", {}, PasswordFileStatus::Empty, "", "it is empty"},
        {"line feed only", {{"\n"}}, PasswordFileStatus::LineEndOnly, "", "it holds only a line end"},
        {"CR LF only", {{"\r"}, {"\n"}}, PasswordFileStatus::LineEndOnly, "", "it holds only a line end"},
        {"two line feeds are a password", {{"\n\n"}}, PasswordFileStatus::Ok, "\n", ""},
        {"more than 4096 bytes",
         {{std::string(4000, 'a')}, {std::string(100, 'b')}},
         PasswordFileStatus::TooLarge,
         "",
         "larger than 4096 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string password = "left over";
        const PasswordFileResult result = readFrom(c.steps, password);
        EXPECT_EQ(c.status, result.status);
        EXPECT_EQ(c.password, password);
        EXPECT_EQ(c.reason, passwordFileReason(result));
    }
}
