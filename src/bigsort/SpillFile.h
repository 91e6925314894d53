#pragma once
// Spill files of the sort: a sorted run written to a uniquely named file in one
// of the sort's temporary directories, and read back during the merge. Records
// keep the record buffer's layout (2-byte host-order length, then the bytes).
// Neither class allocates per record: both move whole buffers with read(2)
// and write(2).

#include <cstddef>
#include <cstdint>
#include <string>

namespace bigsort {

// A spill file that exists on disk until remove() (or destruction).
class SpillFile {
public:
    SpillFile() = default;
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Creates the file with mkstemp (mode 0600) in the directory; an empty
    // directory text means the process's temporary directory. False with the
    // path tried and the system's reason in errorText.
    bool create(const std::string& directory, std::string* errorText);
    const std::string& path() const { return path_; }
    int descriptor() const { return fd_; }
    uint64_t size() const { return size_; }
    void addSize(uint64_t bytes) { size_ += bytes; }
    // Closes and unlinks the file; harmless when already removed.
    void remove();

private:
    std::string path_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

// Buffered writer over a spill file's descriptor; the buffer is the caller's.
class SpillWriter {
public:
    SpillWriter(SpillFile* file, char* buffer, size_t capacity) : file_(file), buffer_(buffer), capacity_(capacity) { }
    // Appends one record; false on an I/O error (errorText says which).
    bool put(const char* record, size_t recordBytes, std::string* errorText);
    bool flush(std::string* errorText);

private:
    SpillFile* file_;
    char* buffer_;
    size_t capacity_;
    size_t used_ = 0;
};

// Buffered reader of the records of one spill file, from its start. The buffer
// is the caller's and must hold at least two of the largest records.
class SpillReader {
public:
    SpillReader(SpillFile* file, char* buffer, size_t capacity);
    // The record under the reader (length prefix included), or null at the end
    // of the file; false on an I/O error or a damaged file.
    bool advance(std::string* errorText);
    const char* current() const { return current_; }

private:
    bool refill(std::string* errorText);

    SpillFile* file_;
    char* buffer_;
    size_t capacity_;
    size_t begin_ = 0;
    size_t end_ = 0;
    uint64_t offset_ = 0;
    const char* current_ = nullptr;
};

inline size_t recordBytes(const char* record)
{
    int16_t length;
    __builtin_memcpy(&length, record, sizeof length);
    return sizeof length + static_cast<size_t>(static_cast<uint16_t>(length) & 0x7fff);
}

} // namespace bigsort
