#pragma once
// Reading of the service password file (password.txt), shared by the server and
// the client so that both accept exactly the same files.
//
// The file must be a regular file of at most kPasswordFileLimit bytes; it is
// opened without blocking, so a FIFO or a device in its place is refused at once
// instead of hanging or growing without end. Its text is the whole file with a
// carriage return before a line feed dropped and one final line feed removed.

#include <string>

constexpr long kPasswordFileLimit = 4096;

enum class PasswordFileStatus {
    Ok, // read; the password may still be empty (a file holding "\n")
    OpenFailed, // open failed; error holds errno
    NotRegular, // a directory (error EISDIR), FIFO, device or socket
    TooLarge, // more than kPasswordFileLimit bytes
    ReadFailed, // read failed; error holds errno
    Empty // the file holds no byte at all
};

struct PasswordFileResult {
    PasswordFileStatus status = PasswordFileStatus::Ok;
    int error = 0;
};

// Reads the password from path. On any status but Ok, password is emptied.
PasswordFileResult readPasswordFile(const std::string& path, std::string& password);

// Why the file was refused, as a short text for a log or console line ("empty",
// "not a regular file", "larger than 4096 bytes" or the errno text); empty for Ok.
std::string passwordFileReason(const PasswordFileResult& result);
