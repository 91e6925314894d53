/*
 * Moves sorted runs between the caller's buffers and uniquely named temporary files. SpillFile
 * owns the descriptor and path and counts the bytes flushed into the file. SpillWriter gathers
 * records in a buffer and writes it out whole. SpillReader reads the file back from its start with
 * pread into a sliding buffer and steps over length-prefixed records. The reader stops at the size
 * the writers counted, so a file's writer has to be flushed before the file is read.
 */
#include "bigsort/SpillFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace bigsort {

namespace {

// Reads errno, so it must be called straight after the failing system call, before anything else
// can change errno.
std::string systemError(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + strerror(errno);
}

std::string temporaryDirectory()
{
    const char* folder = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    return folder && *folder ? folder : "/tmp";
}

} // namespace

SpillFile::~SpillFile()
{
    remove();
}

bool SpillFile::create(const std::string& directory, std::string* errorText)
{
    std::string folder = directory.empty() ? temporaryDirectory() : directory;
    // Drops one trailing slash, so "/var/tmp/" gives "/var/tmp/bigsort-run-XXXXXX"; a lone "/" is
    // kept as it is.
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string name = folder + "/bigsort-run-XXXXXX";
    // mkstemp picks a fresh name and opens it O_EXCL with mode 0600: nothing
    // that already lies in a (client-chosen) directory is ever opened.
    int fd = mkstemp(&name[0]);
    if (fd < 0) {
        *errorText = systemError("cannot create spill file in", folder);
        return false;
    }
    path_ = name;
    fd_ = fd;
    size_ = 0;
    return true;
}

void SpillFile::remove()
{
    if (fd_ >= 0)
        close(fd_);
    if (!path_.empty())
        unlink(path_.c_str());
    // Resetting the fields means a second call, such as the one from the destructor, closes and
    // unlinks nothing.
    fd_ = -1;
    path_.clear();
    size_ = 0;
}

bool SpillWriter::put(const char* record, size_t recordBytes, std::string* errorText)
{
    // A record that does not fit in the rest of the buffer first empties the buffer to the file.
    if (used_ + recordBytes > capacity_ && !flush(errorText))
        return false;
    memcpy(buffer_ + used_, record, recordBytes);
    used_ += recordBytes;
    return true;
}

bool SpillWriter::flush(std::string* errorText)
{
    size_t done = 0;
    while (done < used_) {
        ssize_t n = write(file_->descriptor(), buffer_ + done, used_ - done);
        // A write interrupted by a signal is retried, and a short write loops on from where it
        // stopped.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes also counts as a failure, so the loop cannot spin without making
        // progress.
        if (n <= 0) {
            *errorText = systemError("cannot write spill file", file_->path());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The size grows only after the whole buffer is on disk, so a reader never expects bytes that
    // were not written.
    file_->addSize(used_);
    used_ = 0;
    return true;
}

SpillReader::SpillReader(SpillFile* file, char* buffer, size_t capacity)
    : file_(file), buffer_(buffer), capacity_(capacity)
{ }

bool SpillReader::refill(std::string* errorText)
{
    // Keep the unread tail, move it to the front and read behind it.
    size_t tail = end_ - begin_;
    // Example: with capacity 100, begin 90 and end 100, the 10 unread bytes move to 0..9 and up to
    // 90 more bytes are read behind them.
    memmove(buffer_, buffer_ + begin_, tail);
    begin_ = 0;
    end_ = tail;
    // Reads until the buffer is full or the offset reaches the counted size; a read of 0 bytes
    // before that means the file is shorter than counted, which fails.
    while (end_ < capacity_ && offset_ < file_->size()) {
        ssize_t n = pread(file_->descriptor(), buffer_ + end_, capacity_ - end_, static_cast<off_t>(offset_));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *errorText = systemError("cannot read spill file", file_->path());
            return false;
        }
        end_ += static_cast<size_t>(n);
        offset_ += static_cast<uint64_t>(n);
    }
    return true;
}

bool SpillReader::advance(std::string* errorText)
{
    // Steps past the record handed out by the last call, using its length prefix.
    if (current_)
        begin_ += recordBytes(current_);
    current_ = nullptr;
    // Checks that the two-byte prefix is there before reading it, then that the whole record is;
    // either shortfall triggers a refill.
    if (end_ - begin_ < 2 || end_ - begin_ < recordBytes(buffer_ + begin_)) {
        if (!refill(errorText))
            return false;
        // Nothing left after a refill is the normal end of the file: the answer is true with
        // current() null.
        if (end_ == begin_)
            return true; // end of the file
        if (end_ - begin_ < 2 || end_ - begin_ < recordBytes(buffer_ + begin_)) {
            *errorText = "spill file " + file_->path() + " ends inside a record";
            return false;
        }
    }
    current_ = buffer_ + begin_;
    return true;
}

} // namespace bigsort
