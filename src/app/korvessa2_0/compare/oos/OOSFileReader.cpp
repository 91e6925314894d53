/*
 * Reads an out-of-sync file back after skipping its status area: readText takes the NUL-ended
 * header documents and read decodes one record at a time. position_ counts every byte consumed and
 * size_ holds the size seen at open, so each length is checked against what the file can still
 * hold before a buffer grows. Every fault sets atEnd_, after which read answers only the end
 * record.
 */
#include "app/korvessa2_0/compare/oos/OOSFileReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

uint32_t get32(const unsigned char* in)
{
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]);
}

} // namespace

OOSFileReader::~OOSFileReader()
{
    close();
}

int OOSFileReader::open(const std::string& path)
{
    close();
    errorCode_ = 0;
    errorText_.clear();
    atEnd_ = false;
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file)
        return errno;
    struct stat status;
    // fstat gives the size for every later length check, and the seek skips the status area
    // without reading it. On failure the file is closed again.
    if (::fstat(fileno(file), &status) != 0 || std::fseek(file, long(kHeaderStart), SEEK_SET) != 0) {
        const int code = errno;
        std::fclose(file);
        return code;
    }
    file_ = file;
    size_ = static_cast<uint64_t>(status.st_size);
    position_ = kHeaderStart;
    return 0;
}

bool OOSFileReader::readText(std::string& text)
{
    text.clear();
    if (!isOpen())
        return false;
    for (;;) {
        const int c = std::getc(file_);
        if (c == EOF) {
            if (std::ferror(file_))
                recordSystemError(errno);
            else
                fail(kUnexpectedEnd);
            return false;
        }
        ++position_;
        if (c == 0)
            return true;
        text.push_back(static_cast<char>(c));
    }
}

OOSRec OOSFileReader::read()
{
    if (!isOpen() || atEnd_)
        return end();
    // A clean end: nothing at all where the next record would start.
    if (position_ >= size_) {
        // Only a probe. If the file has grown since open, the byte is pushed back, and the length
        // check then fails because size_ is still the size at open.
        const int c = std::getc(file_);
        if (c == EOF && !std::ferror(file_)) {
            atEnd_ = true;
            return end();
        }
        if (c != EOF)
            std::ungetc(c, file_);
    }
    // readU32 moves position_ past L, so the check compares the body plus the trailing L with what
    // is left. With position_ 5010 and size_ 5100, L = 20 passes (24 <= 90) and L = 90 fails (94 >
    // 90).
    uint32_t length = 0;
    if (!readU32(length))
        return end();
    // The body after L: 10 fixed bytes, the blocks, the trailing L.
    if (length < 10 || uint64_t(length) + 4 > size_ - std::min(size_, position_))
        return fail(kUnexpectedEnd);

    unsigned char fixed[10];
    if (!readBytes(fixed, sizeof fixed))
        return end();
    // These read back as 0 to 65535 and time as 0 to 4294967295, because the writer kept only 16
    // and 32 bits.
    const int32_t optype = (fixed[0] << 8) | fixed[1];
    const int32_t status = (fixed[2] << 8) | fixed[3];
    const int32_t reserved = (fixed[4] << 8) | fixed[5];
    const int64_t time = static_cast<int64_t>(get32(fixed + 6));

    RowBuffer source;
    RowBuffer target;
    bool haveSource = false;
    bool haveTarget = false;
    // left is what remains of L for blocks; each block head and body is taken from it, so no block
    // can run past L.
    uint32_t left = length - 10;
    while (left > 0) {
        unsigned char head[5];
        if (left < sizeof head)
            return fail(kUnexpectedEnd);
        if (!readBytes(head, sizeof head))
            return end();
        left -= sizeof head;
        const uint32_t n = get32(head + 1);
        // 'S' counts only before any block and 'T' only once, so S then T, either alone, or none
        // are accepted; a repeated or unknown tag ends the reading.
        const bool isSource = head[0] == 'S' && !haveSource && !haveTarget;
        const bool isTarget = head[0] == 'T' && !haveTarget;
        if ((!isSource && !isTarget) || n > left || n > uint32_t(INT32_MAX))
            return fail(kUnexpectedEnd);
        std::vector<char>& bytes = isSource ? source_ : target_;
        bytes.resize(n); // n lies within the file, which holds these bytes
        if (n > 0 && !readBytes(bytes.data(), n))
            return end();
        left -= n;
        if (isSource) {
            haveSource = true;
            source = RowBuffer(n > 0 ? bytes.data() : nullptr, int32_t(n), n > 0 ? 0 : 1);
        } else {
            haveTarget = true;
            target = RowBuffer(n > 0 ? bytes.data() : nullptr, int32_t(n), n > 0 ? 0 : 1);
        }
    }
    uint32_t trailing = 0;
    if (!readU32(trailing))
        return end();
    // The trailing L must repeat the leading one, or the record boundaries do not line up.
    if (trailing != length)
        return fail(kUnexpectedEnd);
    return OOSRec(optype, status, reserved, time, source, target, 0);
}

bool OOSFileReader::close()
{
    if (!isOpen())
        return false;
    std::fclose(file_);
    file_ = nullptr;
    return true;
}

bool OOSFileReader::readBytes(void* out, size_t length)
{
    // position_ advances by what was actually read, even on a short read.
    const size_t got = std::fread(out, 1, length, file_);
    position_ += got;
    if (got == length)
        return true;
    if (std::ferror(file_))
        recordSystemError(errno);
    else
        fail(kUnexpectedEnd);
    // After any short read, later read calls answer the end record at once.
    atEnd_ = true;
    return false;
}

bool OOSFileReader::readU32(uint32_t& value)
{
    unsigned char bytes[4];
    if (!readBytes(bytes, sizeof bytes))
        return false;
    value = get32(bytes);
    return true;
}

OOSRec OOSFileReader::fail(const char* text)
{
    errorCode_ = 0;
    errorText_ = text;
    atEnd_ = true;
    return end();
}

OOSRec OOSFileReader::end()
{
    return OOSRec(0, 0, 0, 0, RowBuffer(), RowBuffer(), 1);
}

void OOSFileReader::recordSystemError(int code)
{
    errorCode_ = code;
    errorText_ = std::strerror(code);
    atEnd_ = true;
}
