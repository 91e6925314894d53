/*
 * Writes an out-of-sync file through a raw descriptor, building each record's bytes in a vector
 * first. Unbuffered, every piece goes straight to writeAll. Buffered, it is appended to pending_,
 * and once pending_ reaches bufferSize_ flush writes all of it, so pending_ can pass bufferSize_
 * by one piece. writeRecord uses bodyLength, writesSource and writesTarget to size the record
 * before filling it.
 */
#include "app/korvessa2_0/compare/oos/OOSFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool hasRow(const RowBuffer& row)
{
    return row.getData() != nullptr && row.getLength() > 0;
}

char* put32(char* out, uint32_t value)
{
    out[0] = static_cast<char>(value >> 24);
    out[1] = static_cast<char>(value >> 16);
    out[2] = static_cast<char>(value >> 8);
    out[3] = static_cast<char>(value);
    return out + 4;
}

char* put16(char* out, int32_t value)
{
    // Only the low 16 bits are kept: -1 is written as FF FF, and 70000 as 4464 (70000 - 65536).
    const uint32_t bits = static_cast<uint32_t>(value) & 0xFFFFu; // modulo 65536
    out[0] = static_cast<char>(bits >> 8);
    out[1] = static_cast<char>(bits);
    return out + 2;
}

// Writes the tag, the 4-byte length and the row bytes, and answers the position after them; the
// caller sized the buffer from bodyLength.
char* putBlock(char* out, char tag, const RowBuffer& row)
{
    *out++ = tag;
    out = put32(out, static_cast<uint32_t>(row.getLength()));
    std::memcpy(out, row.getData(), static_cast<size_t>(row.getLength()));
    return out + row.getLength();
}

} // namespace

OOSFileWriter::~OOSFileWriter()
{
    close();
}

void OOSFileWriter::setBuffer(size_t bytes)
{
    bufferSize_ = bytes;
    pending_.reserve(bytes);
}

int OOSFileWriter::put(const char* bytes, size_t length)
{
    if (bufferSize_ == 0)
        return writeAll(bytes, length);
    pending_.insert(pending_.end(), bytes, bytes + length);
    // A piece is gathered whole before the size check, so even a piece larger than the buffer goes
    // out in a single flush.
    return pending_.size() >= bufferSize_ ? flush() : 0;
}

int OOSFileWriter::flush()
{
    if (pending_.empty() || !isOpen())
        return 0;
    const int error = writeAll(pending_.data(), pending_.size());
    // Cleared whether or not writeAll succeeded, so bytes that failed are never sent again.
    pending_.clear();
    return error;
}

int OOSFileWriter::open(const std::string& path)
{
    close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd_ < 0 ? errno : 0;
}

int OOSFileWriter::openPrivate(const std::string& path)
{
    close();
    // ENOENT means nothing was there. If something appears at the path between unlink and open,
    // O_EXCL makes the open fail.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return errno;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd_ < 0 ? errno : 0;
}

int OOSFileWriter::writeStatusArea()
{
    if (!isOpen())
        return 0;
    record_.assign(kStatusAreaSize, ' ');
    return put(record_.data(), record_.size());
}

int OOSFileWriter::writeDocument(const std::string& text)
{
    if (!isOpen())
        return 0;
    // c_str() ends in the NUL that follows the text in the file.
    return put(text.c_str(), text.size() + 1);
}

bool OOSFileWriter::writesSource(int32_t optype, const RowBuffer& source)
{
    return optype != 2 && hasRow(source);
}

bool OOSFileWriter::writesTarget(int32_t optype, const RowBuffer& target)
{
    return optype != 3 && hasRow(target);
}

uint32_t OOSFileWriter::bodyLength(int32_t optype, const RowBuffer& source, const RowBuffer& target)
{
    // Optype 1 with a 7-byte source and a 3-byte target gives 10 + 12 + 8 = 30; optype 3 with the
    // same rows gives 10 + 12 = 22.
    uint64_t length = 10;
    if (writesSource(optype, source))
        length += 5 + static_cast<uint64_t>(source.getLength());
    if (writesTarget(optype, target))
        length += 5 + static_cast<uint64_t>(target.getLength());
    return static_cast<uint32_t>(length); // two int32 rows and 20 bytes fit
}

int OOSFileWriter::writeRecord(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
                               const RowBuffer& target)
{
    const uint32_t length = bodyLength(optype, source, target);
    if (!isOpen())
        return 0;
    // Buffered, the record is made in place at the end of the buffer.
    std::vector<char>& bytes = bufferSize_ != 0 ? pending_ : record_;
    const size_t at = bufferSize_ != 0 ? pending_.size() : 0;
    // Eight bytes more than L, for the leading and trailing L: a body of 30 makes a 38-byte
    // record.
    bytes.resize(at + static_cast<size_t>(length) + 8);
    char* out = put32(bytes.data() + at, length);
    out = put16(out, optype);
    out = put16(out, status);
    out = put16(out, reserved);
    out = put32(out, static_cast<uint32_t>(static_cast<uint64_t>(time)));
    if (writesSource(optype, source))
        out = putBlock(out, 'S', source);
    if (writesTarget(optype, target))
        out = putBlock(out, 'T', target);
    put32(out, length);
    if (bufferSize_ == 0)
        return writeAll(record_.data(), record_.size());
    // Buffered, a flush error is answered by the write whose record filled the buffer.
    return pending_.size() >= bufferSize_ ? flush() : 0;
}

int OOSFileWriter::close()
{
    if (!isOpen())
        return 0;
    // The descriptor is closed even after a failed flush, and the flush's error takes precedence
    // over close's.
    const int flushed = flush();
    const int result = ::close(fd_);
    fd_ = -1;
    if (flushed != 0)
        return flushed;
    return result == 0 ? 0 : errno;
}

void OOSFileWriter::discardBuffer()
{
    pending_.clear();
}

int OOSFileWriter::writeAll(const char* bytes, size_t length)
{
    while (length > 0) {
        // write(2) may take fewer bytes than asked, so the loop sends the rest and repeats a call
        // interrupted by a signal.
        const ssize_t written = ::write(fd_, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return 0;
}
