#pragma once
// Reading of the service password file (password.txt): the one reader of the
// server and the client, so that both accept exactly the same files.
//
// The file must be a regular file of at most kPasswordFileLimit bytes; it is
// opened without blocking, so a FIFO or a device in its place is refused at once
// instead of hanging or growing without end. Its text is the whole file with a
// carriage return before a line feed dropped and one final line feed removed.
// A read that fails part way refuses the file: a password cut short would
// lock out every client that knows the real one.

#include <sys/types.h>

#include <functional>
#include <string>

constexpr long kPasswordFileLimit = 4096;

enum class PasswordFileStatus {
    Ok, // read; the password is not empty
    OpenFailed, // open failed; error holds errno
    NotRegular, // a directory (error EISDIR), FIFO, device or socket
    TooLarge, // more than kPasswordFileLimit bytes
    ReadFailed, // a read failed, also after some bytes; error holds errno
    Empty, // the file holds no byte at all
    LineEndOnly // the file holds only a line end: the password would be empty
};

struct PasswordFileResult {
    PasswordFileStatus status = PasswordFileStatus::Ok;
    int error = 0;
    mode_t mode = 0; // the file's mode, once it could be opened
};

// Reads the password from path. On any status but Ok, password is emptied.
PasswordFileResult readPasswordFile(const std::string& path, std::string& password);

// The same rules over any source of bytes: readChunk answers as read(2) does
// (bytes read, 0 at the end, -1 with errno set). The size limit applies to
// what it gives.
using PasswordChunkReader = std::function<ssize_t(char* buffer, size_t size)>;
PasswordFileResult readPasswordBytes(const PasswordChunkReader& readChunk, std::string& password);

// Why the file was refused, as a short text for a log or console line ("it is
// empty", "it holds only a line end", "not a regular file", "larger than 4096
// bytes" or the errno text); empty for Ok.
std::string passwordFileReason(const PasswordFileResult& result);
