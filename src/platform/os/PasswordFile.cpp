/*
 * Reads a password from a file or any read(2)-like source. readPasswordFile opens without blocking
 * and uses fstat to refuse non-regular or oversized files. It then hands the descriptor to
 * readPasswordBytes, which reads at most one byte past kPasswordFileLimit and normalizes line
 * ends. Each result carries a status and an errno, which passwordFileReason turns into short text.
 */
#include "platform/os/PasswordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

PasswordFileResult failure(PasswordFileStatus status, int error = 0)
{
    PasswordFileResult result;
    result.status = status;
    result.error = error;
    return result;
}

// Text mode: "\r\n" reads as "\n"; then one final "\n" is not part of the password.
std::string passwordFromBytes(const char* bytes, size_t size)
{
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        // Only a CR directly before an LF is dropped: "ab\r\n" becomes "ab", while "ab\r" stays
        // "ab\r".
        if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            continue;
        text += bytes[i];
    }
    // Only one final LF goes: "pw\n\n" gives "pw\n".
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

PasswordFileResult readPasswordBytes(const PasswordChunkReader& readChunk, std::string& password)
{
    password.clear();
    // One byte more than the limit shows a file that grew after it was checked.
    char buffer[kPasswordFileLimit + 1];
    size_t size = 0;
    // Ends at the end of the data or once the buffer, which holds the limit plus one, is full.
    while (size < sizeof buffer) {
        const ssize_t n = readChunk(buffer + size, sizeof buffer - size);
        if (n < 0) {
            // EINTR repeats the same read; any other error discards the bytes read so far.
            if (errno == EINTR)
                continue;
            return failure(PasswordFileStatus::ReadFailed, errno);
        }
        if (n == 0)
            break;
        size += static_cast<size_t>(n);
    }
    // Reading 4097 bytes means the source holds more than the limit, even if fstat saw fewer.
    if (size > static_cast<size_t>(kPasswordFileLimit))
        return failure(PasswordFileStatus::TooLarge);
    if (size == 0)
        return failure(PasswordFileStatus::Empty);
    std::string text = passwordFromBytes(buffer, size);
    // Nonempty input that normalizes to nothing, such as "\n" or "\r\n".
    if (text.empty())
        return failure(PasswordFileStatus::LineEndOnly);
    // password is set only on success; it was cleared on entry.
    password.swap(text);
    return PasswordFileResult();
}

PasswordFileResult readPasswordFile(const std::string& path, std::string& password)
{
    password.clear();
    // O_NONBLOCK makes opening a FIFO return at once instead of waiting for a writer; O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failure(PasswordFileStatus::OpenFailed, errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return failure(PasswordFileStatus::ReadFailed, error);
    }
    PasswordFileResult result;
    if (!S_ISREG(st.st_mode))
        result = failure(PasswordFileStatus::NotRegular, S_ISDIR(st.st_mode) ? EISDIR : 0);
    else if (st.st_size > kPasswordFileLimit)
        result = failure(PasswordFileStatus::TooLarge);
    else
        result = readPasswordBytes([fd](char* buffer, size_t size) { return ::read(fd, buffer, size); }, password);
    close(fd);
    // mode is filled for every result after a successful fstat, refusals included.
    result.mode = st.st_mode;
    return result;
}

std::string passwordFileReason(const PasswordFileResult& result)
{
    switch (result.status) {
    case PasswordFileStatus::Ok:
        return std::string();
    case PasswordFileStatus::Empty:
        return "it is empty";
    case PasswordFileStatus::LineEndOnly:
        return "it holds only a line end";
    case PasswordFileStatus::NotRegular:
        return result.error ? strerror(result.error) : "not a regular file";
    case PasswordFileStatus::TooLarge:
        return "larger than " + std::to_string(kPasswordFileLimit) + " bytes";
    case PasswordFileStatus::OpenFailed:
    case PasswordFileStatus::ReadFailed:
        return result.error ? strerror(result.error) : "reason unknown";
    }
    // Reached only for a value outside the enumerators.
    return "reason unknown";
}
