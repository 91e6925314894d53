// The service password file: its whole text, less one line feed at the end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "LogCapture.h"
#include "TempDir.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/service/session/SessionMgr.h"

namespace {

// Each test builds a fresh SessionMgr singleton in SetUp and destroys it in TearDown, so a
// password loaded in one test cannot carry into the next. folder_ is declared before path_, so
// path_ is taken from a TempDir that already exists.
class PasswordFileTest : public ::testing::Test {
protected:
    void SetUp() override { manager_ = SessionMgr::instance(HouseKeeper(240), 10, 30, 60); }
    void TearDown() override { SessionMgr::destroyInstance(); }
    // Every call overwrites the same password.txt, so one path serves all the cases of a loop.
    void write(const std::string& content) { folder_.write("password.txt", content); }

    LogCapture log_;
    TempDir folder_{"korv-password"};
    std::string path_ = folder_.file("password.txt");
    SessionMgr* manager_ = nullptr;
};

// One row: the file content, whether initPasswordFrom accepts it, and the password that must then
// match exactly.
struct PasswordCase {
    const char* name;
    std::string content;
    bool accepted;
    std::string password;
};

} // namespace

TEST_F(PasswordFileTest, ContentGivesThePassword)
{
    // 299 'a', CR, LF, 50 'b' is 351 bytes, with the CR at offset 299 and the LF at offset 300.
    // The expected password keeps the LF and drops the CR.
    const std::string long350 = std::string(299, 'a') + "\r" + "\n" + std::string(50, 'b');
    // The rows show these rules: one trailing LF or CRLF is dropped, an inner CRLF becomes LF, a
    // lone CR stays, and content that is empty after the trailing line end is dropped is refused.
    const PasswordCase cases[] = {
        {"text and LF", "secret\n", true, "secret"},
        {"text and CRLF", "secret\r\n", true, "secret"},
        {"no line end", "secret", true, "secret"},
        {"two LF keep one", "secret\n\n", true, "secret\n"},
        {"two CRLF keep one LF", "secret\r\n\r\n", true, "secret\n"},
        {"blanks are kept", " se cret \n", true, " se cret "},
        {"further lines are kept", "one\ntwo\n", true, "one\ntwo"},
        {"lone CR is kept", "sec\rret\r", true, "sec\rret\r"},
        {"only LF", "\n", false, ""},
        {"only CRLF", "\r\n", false, ""},
        {"empty", "", false, ""},
        {"longer than a chunk, CRLF across the chunk end", long350 + "\n", true,
         std::string(299, 'a') + "\n" + std::string(50, 'b')},
        {"exactly one chunk", std::string(299, 'c') + "\n", true, std::string(299, 'c')},
        {"1000 bytes", std::string(1000, 'd'), true, std::string(1000, 'd')},
    };
    // Each case reloads into the same manager, so every accepted file replaces the password from
    // the case before it.
    for (const PasswordCase& c : cases) {
        write(c.content);
        EXPECT_EQ(c.accepted, manager_->initPasswordFrom(path_)) << c.name;
        if (c.accepted) {
            EXPECT_TRUE(manager_->checkPassword(c.password.c_str())) << c.name;
            // The password with one extra character and the password less its last character must
            // both fail, so a prefix of the stored password, or text that only starts with it, is
            // not accepted.
            EXPECT_FALSE(manager_->checkPassword((c.password + "x").c_str())) << c.name;
            EXPECT_FALSE(manager_->checkPassword(c.password.substr(0, c.password.size() - 1).c_str())) << c.name;
        }
    }
    EXPECT_FALSE(manager_->checkPassword(nullptr));
}

// A failed load does not keep the previous password: "secret" loads first, then stops matching
// once the load from the missing path is refused.
TEST_F(PasswordFileTest, MissingFileIsLoggedAndRefused)
{
    write("secret\n");
    ASSERT_TRUE(manager_->initPasswordFrom(path_));
    EXPECT_FALSE(manager_->initPasswordFrom(path_ + ".missing"));
    EXPECT_TRUE(log_.contains("initPassword() ..."));
    EXPECT_TRUE(log_.contains("Couldn't open password (2)")) << log_.text();
    // The earlier password is gone.
    EXPECT_FALSE(manager_->checkPassword("secret"));
}
