// The logon-password cipher: the key file, round trips, and values that must
// not decrypt.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "TempDir.h"
#include "app/korvessa2_0/defs/connection/ConnectionPasswordCipher.h"

namespace {

using Cipher = ConnectionPasswordCipher;

// The cipher keeps its key path statically, so each test points it at a file in its own temporary
// folder and clears it afterwards; no test can see another test's key.
class CipherTest : public ::testing::Test {
protected:
    void SetUp() override { Cipher::setKeyPath(key()); }
    void TearDown() override { Cipher::setKeyPath(""); }
    std::string key() const { return folder_.file("connection.key"); }
    TempDir folder_{"korv-cipher"};
};

// On a missing key file, prepareKey must create it with owner-only 0600 permissions and exactly 32
// bytes of key material.
TEST_F(CipherTest, FirstUseCreatesAPrivateKeyFileThatLaterUsesRead)
{
    std::string error;
    ASSERT_TRUE(Cipher::prepareKey(error)) << error;
    struct stat info;
    ASSERT_EQ(stat(key().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);

    std::string stored, plain;
    ASSERT_TRUE(Cipher::encrypt("s3cret", 7, stored, error)) << error;
    Cipher::setKeyPath(key()); // forget the loaded key: the file is read again
    ASSERT_TRUE(Cipher::decrypt(stored, 7, plain, error)) << error;
    EXPECT_EQ(plain, "s3cret");
}

// Each password must encrypt under connection id 3 to an enc1:-prefixed value of exactly
// storedLength(size) characters and decrypt back to itself. The passwords range from one byte to
// 2966 bytes, and one of them holds bytes above 0x7F.
TEST_F(CipherTest, RoundTripsAndRefusals)
{
    std::string error;
    for (const std::string& password :
         {std::string("s3cret"), std::string(1, 'x'), std::string(2966, 'p'), std::string("\xc3\xa9t\xc3\xa9")}) {
        std::string stored, plain;
        ASSERT_TRUE(Cipher::encrypt(password, 3, stored, error)) << error;
        EXPECT_EQ(stored.rfind("enc1:", 0), 0u);
        EXPECT_EQ(stored.size(), Cipher::storedLength(password.size()));
        // A one-letter password may turn up in any base64 text by chance.
        if (password.size() > 3) {
            EXPECT_EQ(stored.find(password), std::string::npos);
        }
        ASSERT_TRUE(Cipher::decrypt(stored, 3, plain, error)) << error;
        EXPECT_EQ(plain, password);
    }
    // 2966 bytes is the longest password whose stored value fits in 4000 characters; one more byte
    // goes over.
    EXPECT_LE(Cipher::storedLength(2966), 4000u);
    EXPECT_GT(Cipher::storedLength(2967), 4000u);

    std::string stored, plain = "untouched";
    ASSERT_TRUE(Cipher::encrypt("s3cret", 3, stored, error));
    std::string twice;
    ASSERT_TRUE(Cipher::encrypt("s3cret", 3, twice, error));
    EXPECT_NE(stored, twice); // a fresh nonce each time

    std::string altered = stored;
    // Flipping one character of a stored value must make decryption fail, as must an empty body,
    // non-base64 text and a body too short to hold anything. None of these errors may echo the
    // password.
    altered[10] = altered[10] == 'A' ? 'B' : 'A';
    const std::string refused[] = {altered, "enc1:", "enc1:!!!!", "enc1:AAAA"};
    for (const std::string& value : refused) {
        EXPECT_FALSE(Cipher::decrypt(value, 3, plain, error)) << value;
        EXPECT_EQ(error.find("s3cret"), std::string::npos);
    }
    EXPECT_FALSE(Cipher::decrypt(stored, 4, plain, error)); // another connection's value
    // Every failed decrypt above leaves the output string as it was.
    EXPECT_EQ(plain, "untouched");

    // A value without the enc1: prefix comes back unchanged and counts as success.
    ASSERT_TRUE(Cipher::decrypt("plain text", 3, plain, error));
    EXPECT_EQ(plain, "plain text");
}

TEST_F(CipherTest, AKeyFileOfTheWrongSizeIsRefused)
{
    // A 5-byte key file must make prepareKey fail with an error naming the path, and encrypt must
    // then fail as well.
    FILE* file = std::fopen(key().c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("short", file);
    std::fclose(file);
    std::string error, stored;
    EXPECT_FALSE(Cipher::prepareKey(error));
    EXPECT_NE(error.find(key()), std::string::npos) << error;
    EXPECT_FALSE(Cipher::encrypt("s3cret", 1, stored, error));
}

} // namespace
