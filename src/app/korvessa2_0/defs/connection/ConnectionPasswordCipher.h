#pragma once
// Encryption of the connections' logon passwords at rest: AES-256-GCM with a
// fresh random 12-byte nonce per value and the connection id as associated
// data (a value copied to another connection's row does not decrypt), stored
// as "enc1:" followed by the base64 of nonce, ciphertext and tag.
//
// The 32-byte key lives in the file "connection.key" of the configuration
// directory (or the path set by setKeyPath), mode 0600. The first use creates
// the file when it is missing (exclusively, so that two processes never write
// two keys); later uses read it once and keep it. Thread-safe: the key is
// loaded under a lock, the operations themselves share nothing.
// Nothing here logs or returns a clear-text password in an error text.
#include <cstdint>
#include <string>

class ConnectionPasswordCipher {
public:
    static constexpr const char* kPrefix = "enc1:";

    // The key file to use from now on (tests, set-up); forgets a loaded key.
    static void setKeyPath(const std::string& path);
    // The key file in use: the one set, else connection.key of the
    // configuration directory.
    static std::string keyPath();

    // Reads the key, creating the key file when it is missing; start-up calls
    // it so that a key that cannot be had stops the server early. False (error
    // says why) on failure.
    static bool prepareKey(std::string& error);

    // Length of the stored text of a password of plainLength bytes.
    static size_t storedLength(size_t plainLength);
    // Stored form of the password; false (error says why) when there is no key.
    static bool encrypt(const std::string& password, int32_t connectionId, std::string& stored, std::string& error);
    // A stored value with the prefix is decrypted into password; one without
    // it (written before passwords were encrypted) is returned as it is.
    // False when the value does not decrypt (another key, altered bytes) or
    // there is no key.
    static bool decrypt(const std::string& stored, int32_t connectionId, std::string& password, std::string& error);
    static bool isEncrypted(const std::string& stored);
};
