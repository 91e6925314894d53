/*
 * Encrypts and decrypts connection passwords with AES-256-GCM through OpenSSL, binding each value
 * to its connection id. Function-local statics hold all shared state: the key path setting and the
 * loaded key, both under one mutex. loadKey reads the key from the file, or creates the file, at
 * first use, and currentKey hands each caller its own copy under that lock. encrypt and decrypt
 * then work only on local buffers laid out as nonce, ciphertext and tag, carried as base64 after
 * the "enc1:" prefix. setKeyPath empties the loaded key so that the next use reads the new file.
 */
#include "app/korvessa2_0/defs/connection/ConnectionPasswordCipher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "platform/kit/RWMutexLock.h"

namespace {

// These sizes fix the stored layout, so values stored earlier split into nonce, body and tag only
// while they stay the same.
const size_t kKeyBytes = 32;
const size_t kNonceBytes = 12;
const size_t kTagBytes = 16;

// The key file path and the key read from it; both guarded by keyLock().
RWMutexLock& keyLock()
{
    static RWMutexLock lock;
    return lock;
}
std::string& keyPathSetting()
{
    static std::string path;
    return path;
}
std::vector<unsigned char>& loadedKey()
{
    static std::vector<unsigned char> key;
    return key;
}

// Without a server configuration, the key file is looked for as ./connection.key.
std::string defaultKeyPath()
{
    ServerConfig* config = ServerConfig::getInstance();
    return (config ? config->getConfDirectory() : std::string(".")) + "/connection.key";
}

// Loops over short reads and retries calls interrupted by a signal; end of file before size bytes,
// or any other error, gives false.
bool readAll(int fd, unsigned char* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Same loop for writing: a short write continues from where it stopped.
bool writeAll(int fd, const unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes a new key file; EEXIST when another process made one first.
bool createKeyFile(const std::string& path, std::vector<unsigned char>& key, int& error)
{
    // The random key is made before the file is opened, so a failing random source leaves no file
    // behind.
    key.assign(kKeyBytes, 0);
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        error = EIO;
        return false;
    }
    // O_EXCL makes the open fail with EEXIST when the file already exists, so two racing processes
    // never both write a key; mode 0600 limits the file to its owner.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return false;
    }
    // The key is flushed to disk before it is used, and a failed write or flush removes the file
    // so that no short key is left for the next read.
    bool ok = writeAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    error = ok ? 0 : errno;
    ::close(fd);
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

// The key, read or created at first use. Runs under keyLock().
bool loadKey(std::string& error)
{
    std::vector<unsigned char>& key = loadedKey();
    // A non-empty key means an earlier call loaded it; within this file only setKeyPath empties
    // it.
    if (!key.empty())
        return true;
    std::string path = keyPathSetting().empty() ? defaultKeyPath() : keyPathSetting();
    // Two passes cover a race: on the first, the file is missing and the exclusive create loses to
    // another process (EEXIST); on the second, the file that process wrote is read.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            std::vector<unsigned char> read(kKeyBytes);
            struct stat info;
            // The file must be exactly 32 bytes; a 31- or 33-byte file is refused rather than
            // padded or cut.
            bool ok = ::fstat(fd, &info) == 0 && info.st_size == static_cast<off_t>(kKeyBytes) &&
                      readAll(fd, read.data(), read.size());
            ::close(fd);
            if (!ok) {
                error =
                    "The connection key file '" + path + "' does not hold a " + std::to_string(kKeyBytes) + "-byte key";
                return false;
            }
            key = read;
            return true;
        }
        // Any open error other than a missing file, such as EACCES, ends the loop and is reported
        // as a read error below.
        if (errno != ENOENT)
            break;
        std::vector<unsigned char> made;
        int why = 0;
        if (createKeyFile(path, made, why)) {
            key = made;
            return true;
        }
        if (why != EEXIST) {
            error = "Cannot create the connection key file '" + path + "': " + std::strerror(why);
            return false;
        }
        // Another process created it meanwhile: read that one.
    }
    error = "Cannot read the connection key file '" + path + "': " + std::strerror(errno);
    return false;
}

bool currentKey(std::vector<unsigned char>& key, std::string& error)
{
    // The copy is taken under the lock, so a caller keeps its key even if setKeyPath clears the
    // shared one meanwhile.
    RWMutexLock::LockGuard guard(keyLock());
    if (!loadKey(error))
        return false;
    key = loadedKey();
    return true;
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Used as GCM associated data: a value made for connection 3 is authenticated with "connection:3",
// so read for connection 4 it fails to decrypt.
std::string associatedData(int32_t connectionId)
{
    return "connection:" + std::to_string(connectionId);
}

std::string toBase64(const std::vector<unsigned char>& bytes)
{
    // Four characters per started group of three bytes: 36 bytes give 4*12 = 48 characters,
    // padding included.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

bool fromBase64(const std::string& text, std::vector<unsigned char>& bytes)
{
    // Only whole 4-character groups are accepted, so an empty text or one of 47 characters is
    // refused; the size check also makes both index reads below valid.
    if (text.empty() || text.size() % 4 != 0)
        return false;
    bytes.assign(3 * (text.size() / 4), 0);
    int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0)
        return false;
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t padding = 0;
    if (text[text.size() - 1] == '=')
        ++padding;
    if (text[text.size() - 2] == '=')
        ++padding;
    // A single group ending in one '=' decodes to n = 3, less 1 padding byte, leaving 2 bytes.
    bytes.resize(static_cast<size_t>(n) - padding);
    return true;
}

} // namespace

void ConnectionPasswordCipher::setKeyPath(const std::string& path)
{
    RWMutexLock::LockGuard guard(keyLock());
    keyPathSetting() = path;
    // Forgetting the key makes the next use read, or create, the file at the new path.
    loadedKey().clear();
}

std::string ConnectionPasswordCipher::keyPath()
{
    RWMutexLock::LockGuard guard(keyLock());
    return keyPathSetting().empty() ? defaultKeyPath() : keyPathSetting();
}

bool ConnectionPasswordCipher::prepareKey(std::string& error)
{
    std::vector<unsigned char> key;
    return currentKey(key, error);
}

size_t ConnectionPasswordCipher::storedLength(size_t plainLength)
{
    // Matches encrypt's output length: for an 8-byte password, 12 + 8 + 16 = 36 bytes become 48
    // base64 characters, plus the 5-character prefix, 53.
    return std::strlen(kPrefix) + 4 * ((kNonceBytes + plainLength + kTagBytes + 2) / 3);
}

bool ConnectionPasswordCipher::isEncrypted(const std::string& stored)
{
    // A text shorter than the prefix compares unequal, so it counts as not encrypted.
    return stored.compare(0, std::strlen(kPrefix), kPrefix) == 0;
}

bool ConnectionPasswordCipher::encrypt(const std::string& password, int32_t connectionId, std::string& stored,
                                       std::string& error)
{
    std::vector<unsigned char> key;
    if (!currentKey(key, error))
        return false;
    // GCM ciphertext is as long as the plaintext, so the tag starts right after password.size()
    // body bytes.
    std::vector<unsigned char> out(kNonceBytes + password.size() + kTagBytes);
    unsigned char* nonce = out.data();
    unsigned char* body = nonce + kNonceBytes;
    unsigned char* tag = body + password.size();
    const std::string aad = associatedData(connectionId);
    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    // Order matters: the nonce is drawn first, the associated data goes in with a null output
    // before the password, and the tag is read only after EncryptFinal.
    bool ok = context && RAND_bytes(nonce, static_cast<int>(kNonceBytes)) == 1 &&
              EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
              EVP_EncryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                                static_cast<int>(aad.size())) == 1 &&
              EVP_EncryptUpdate(context.get(), body, &length, reinterpret_cast<const unsigned char*>(password.data()),
                                static_cast<int>(password.size())) == 1 &&
              EVP_EncryptFinal_ex(context.get(), body + length, &length) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag) == 1;
    if (!ok) {
        error = "The password of connection " + std::to_string(connectionId) + " cannot be encrypted";
        return false;
    }
    stored = kPrefix + toBase64(out);
    return true;
}

bool ConnectionPasswordCipher::decrypt(const std::string& stored, int32_t connectionId, std::string& password,
                                       std::string& error)
{
    // A value without the prefix is returned before any key is loaded, so clear-text values read
    // even when no key can be had.
    if (!isEncrypted(stored)) {
        password = stored;
        return true;
    }
    std::vector<unsigned char> key;
    if (!currentKey(key, error))
        return false;
    std::vector<unsigned char> bytes;
    // Fewer than 28 bytes cannot hold a nonce and a tag; exactly 28 bytes is an empty password.
    if (!fromBase64(stored.substr(std::strlen(kPrefix)), bytes) || bytes.size() < kNonceBytes + kTagBytes) {
        error = "The stored password of connection " + std::to_string(connectionId) + " is not a valid encrypted value";
        return false;
    }
    const size_t bodyBytes = bytes.size() - kNonceBytes - kTagBytes;
    unsigned char* nonce = bytes.data();
    unsigned char* body = nonce + kNonceBytes;
    unsigned char* tag = body + bodyBytes;
    // One spare byte keeps the buffer non-empty when the password is empty, so plain.data() points
    // at real storage.
    std::vector<unsigned char> plain(bodyBytes + 1);
    const std::string aad = associatedData(connectionId);
    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    int total = 0;
    bool ok = context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
              EVP_DecryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                                static_cast<int>(aad.size())) == 1 &&
              EVP_DecryptUpdate(context.get(), plain.data(), &length, body, static_cast<int>(bodyBytes)) == 1;
    total = length;
    // The expected tag is set before DecryptFinal, which fails when the tag, the associated data
    // or any byte of the value does not match.
    ok = ok && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag) == 1 &&
         EVP_DecryptFinal_ex(context.get(), plain.data() + total, &length) == 1;
    if (!ok) {
        error = "The stored password of connection " + std::to_string(connectionId) +
                " does not decrypt with the connection key";
        return false;
    }
    // The clear-text length is what Update and Final produced together.
    password.assign(reinterpret_cast<const char*>(plain.data()), static_cast<size_t>(total + length));
    return true;
}
