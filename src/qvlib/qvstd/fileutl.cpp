// File utilities (component qvstd.util.file).
#include "qvlib/qvstd/fileutl.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "qvlib/qvapp/pcsutl.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/memutl.h"
#include "qvlib/qvstd/strutl.h"
#include "qvlib/qvstd/tdebug.h"
#include "qvlib/qvstd/timecnv.h"

// Component and version passed in the source context of every message raised in this file.
static const char kComponent[] = "qvstd.util.file";
static const char kVersion[] = "fileutl.cpp 1.0";

// Raises message 1077 with the descriptor whose close failed.
static CMessage* qvRaiseMessage1077(CSourceContext* source, int32_t descriptor, int mode);

static inline bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// A null output means the caller does not want that part. At most QV_MAX_PATH - 1 characters are
// copied, so a longer part is cut to fit a QV_MAX_PATH buffer.
static void copyBounded(char* out, const std::string& text)
{
    if (out != nullptr)
        qvStrnCopy(out, text.c_str(), QV_MAX_PATH - 1);
}

// ---------------------------------------------------------------------------
// Opening, closing, basic input and output

FILE* qvOpenFile(const char* path, const char* mode)
{
    // Cleared so an errno left by an earlier call is not taken for this open's error.
    errno = 0;
    FILE* f = std::fopen(path, mode);
    if (f == nullptr)
        qvRaisePcsMessage1091(QV_SOURCE_CONTEXT(kComponent, kVersion, "qvOpenFile"), path, QV_MSG_POST);
    return f;
}

FILE* qvFopen(const char* path, const char* mode)
{
    errno = 0;
    return qvOpenFile(path, mode);
}

// Always returns null, so callers can write f = qvFclose(f) and drop the pointer in one step; a
// null stream does nothing.
FILE* qvFclose(FILE* stream)
{
    if (stream == nullptr)
        return nullptr;
    // Read before closing because the stream may not be touched after fclose; the number only goes
    // into message 1077.
    int fd = fileno(stream);
    // The stream is released even when the close reports a failure, so the
    // close is never repeated (a second one would free it twice).
    if (std::fclose(stream) != 0)
        qvRaiseMessage1077(QV_SOURCE_CONTEXT(kComponent, kVersion, "qvFclose"), fd, QV_MSG_POST);
    return nullptr;
}

// Always returns -1, so a caller can write fd = qvClose(fd) to mark the descriptor closed;
// negative descriptors are ignored.
int qvClose(int descriptor)
{
    if (descriptor < 0)
        return -1;
    // The descriptor is released even when close is interrupted: never repeat.
    if (close(descriptor) != 0)
        qvRaiseMessage1077(QV_SOURCE_CONTEXT(kComponent, kVersion, "qvClose"), descriptor, QV_MSG_POST);
    return -1;
}

int qvOpenShared(const char* path)
{
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Deny write access to others: an exclusive lock of the open file
    // description, which a second opener (in any process) cannot take.
    struct flock lk;
    // The memset leaves l_start and l_len at 0, which locks from offset 0 to the end of the file,
    // including any later growth.
    std::memset(&lk, 0, sizeof(lk));
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    // F_OFD_SETLK does not wait: a lock held elsewhere fails at once.
    if (fcntl(fd, F_OFD_SETLK, &lk) != 0) {
        // A held lock (EAGAIN) is reported as EACCES. The value is saved because close may
        // overwrite errno.
        int err = errno == EAGAIN ? EACCES : errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// Maps each disposition to open flags, e.g. QV_CREATE_NEW fails if the file exists and
// QV_TRUNCATE_EXISTING fails if it does not. An unknown disposition returns -1 with *error set to
// EINVAL and opens nothing. *error is 0 on success.
int qvCreateFile(const char* path, int disposition, int* error)
{
    int flags = O_RDWR | O_CLOEXEC;
    switch (disposition) {
    case QV_CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case QV_CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case QV_OPEN_EXISTING:
        break;
    case QV_OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case QV_TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        if (error != nullptr)
            *error = EINVAL;
        return -1;
    }
    // The 0666 mode applies only when a file is created and is reduced by the process umask.
    int fd = open(path, flags, 0666);
    if (error != nullptr)
        *error = fd < 0 ? errno : 0;
    return fd;
}

void qvCloseHandle(int handle)
{
    if (handle >= 0)
        close(handle);
}

// Returns 1 on success and 0 on failure, with errno in *error. The file offset is left at the new
// size, and a negative size fails at lseek.
int qvSetFileSize(int handle, int64_t size, int* error)
{
    if (lseek(handle, static_cast<off_t>(size), SEEK_SET) < 0 || ftruncate(handle, static_cast<off_t>(size)) != 0) {
        if (error != nullptr)
            *error = errno;
        return 0;
    }
    if (error != nullptr)
        *error = 0;
    return 1;
}

// Closes the stream and reopens the path with "wb+", which empties the file. Returns 0, or an
// error number with EIO used when fopen set none; on failure *stream is null.
int qvTruncateStream(FILE** stream, const char* path)
{
    *stream = qvFclose(*stream);
    errno = 0;
    *stream = std::fopen(path, "wb+");
    return *stream == nullptr ? (errno != 0 ? errno : EIO) : 0;
}

int qvFflush(FILE* stream)
{
    return std::fflush(stream);
}

size_t qvFwrite(const void* data, size_t size, size_t count, FILE* stream)
{
    return std::fwrite(data, size, count, stream);
}

// fflush moves the library buffer to the descriptor and fsync then pushes the file to storage.
// Returns -1 if the flush fails, otherwise fsync's result.
int qvCommit(FILE* stream)
{
    if (std::fflush(stream) != 0)
        return -1;
    return fsync(fileno(stream));
}

char* qvFgets(char* buffer, int size, FILE* stream)
{
    // Clearing the indicators lets a stream that already reached end of file be read again, for
    // example after the file has grown, since a set end-of-file indicator makes reads return at
    // once.
    std::clearerr(stream);
    return std::fgets(buffer, size, stream);
}

int64_t qvFileSizeFd(int descriptor)
{
    struct stat st;
    if (fstat(descriptor, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

// ---------------------------------------------------------------------------
// Tests

int qvIsFile(const char* path)
{
    struct stat st;
    return path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int qvIsDirectory(const char* path)
{
    struct stat st;
    return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int qvIsWritableDir(const char* path)
{
    struct stat st;
    // Tests only the owner-write bit of the mode, not whether this process may actually write
    // there.
    return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) != 0 ? 1 : 0;
}

// Readability is judged by actually opening the file for reading.
int qvFileReadable(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return 0;
    std::fclose(f);
    return 1;
}

// ---------------------------------------------------------------------------
// Paths and names

char* qvGetCwd(char* buffer, size_t size, char* separator)
{
    if (separator != nullptr)
        *separator = '/';
    return getcwd(buffer, size);
}

// Builds an absolute path without touching the file system: relative names get the current
// directory in front, and "." and ".." are folded textually, so symbolic links are not resolved.
// For example, in /home/a, "b/../c.txt" gives "/home/a/c.txt" with *filePart at "c.txt". Returns
// the length without terminator, 0 for an empty name or a getcwd failure, or the size needed when
// the buffer is too small.
size_t qvFullPathName(const char* name, size_t size, char* buffer, char** filePart)
{
    if (name == nullptr || name[0] == '\0')
        return 0;
    std::string path;
    if (!isSeparator(name[0])) {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd)) == nullptr)
            return 0;
        path = std::string(cwd) + "/";
    }
    path += name;
    // Fold the components lexically: "." goes, ".." removes its parent.
    std::vector<std::string> parts;
    std::string part;
    // Taken before folding, because folding drops the empty last part that a trailing separator
    // leaves.
    bool trailing = isSeparator(path.back());
    // Runs one step past the end so the last part is flushed like the others.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (part == "..") {
                // A ".." at the root has no parent to remove and is dropped, so "/.." gives "/".
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += path[i];
        }
    }
    std::string full;
    for (const std::string& p : parts)
        full += "/" + p;
    // No parts left means the root, so "/" is written.
    if (full.empty() || trailing)
        full += "/";
    // Size needed including the terminator; the buffer is left untouched. For "/a/b" with size 4
    // this returns 5, so callers treat a return >= size as too small.
    if (full.size() + 1 > size)
        return full.size() + 1;
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    if (filePart != nullptr) {
        char* slash = std::strrchr(buffer, '/');
        *filePart = slash[1] != '\0' ? slash + 1 : nullptr;
    }
    return full.size();
}

// Directory keeps its trailing "/". The extension starts at the first '.' of the file name, so
// "/d/a.tar.gz" gives base "a" and extension "tar.gz". Returns 0 when the name is empty or the
// full path does not fit QV_MAX_PATH.
int qvSplitFullPath(const char* name, char* directory, char* base, char* extension)
{
    char full[QV_MAX_PATH];
    char* filePart = nullptr;
    size_t n = qvFullPathName(name, sizeof(full), full, &filePart);
    if (n == 0 || n >= sizeof(full))
        return 0;
    std::string dir, file;
    if (filePart != nullptr) {
        dir.assign(full, filePart - full);
        file = filePart;
    } else {
        dir = full;
    }
    size_t dot = file.find('.');
    copyBounded(directory, dir);
    copyBounded(base, file.substr(0, dot));
    copyBounded(extension, dot == std::string::npos ? std::string() : file.substr(dot + 1));
    return 1;
}

// Unlike qvSplitFullPath, nothing is folded and the extension starts at the last '.'. The base is
// what follows the last ':', separator or '.' before it, so "/d/a.b.c" gives directory "/d/", base
// "b" and extension "c".
void qvSplitPath(const char* name, char* directory, char* base, char* extension)
{
    std::string path;
    if (std::strpbrk(name, "/\\") != nullptr) {
        path = name;
    } else {
        char cwd[201] = "";
        // If getcwd fails (including when the directory is longer than 200 characters) the name is
        // placed under "/".
        if (getcwd(cwd, sizeof(cwd)) == nullptr)
            cwd[0] = '\0';
        path = std::string(cwd) + "/" + name;
    }
    size_t lastSep = path.find_last_of("/\\");
    copyBounded(directory, lastSep == std::string::npos ? std::string() : path.substr(0, lastSep + 1));

    std::string rest = path;
    std::string ext;
    size_t dot = rest.rfind('.');
    // A '.' counts only if no separator follows it, so "/d.x/f" has no extension.
    if (dot != std::string::npos && rest.find_first_of("/\\", dot) == std::string::npos) {
        ext = rest.substr(dot + 1);
        rest.erase(dot);
    }
    size_t cut = rest.find_last_of(":\\/.");
    copyBounded(base, cut == std::string::npos ? rest : rest.substr(cut + 1));
    copyBounded(extension, ext);
}

// Returns a static buffer that the next call overwrites. Names containing '*' or '?' are returned
// unchanged; other names are rebuilt from qvSplitPath's parts, so a bare name gains the current
// directory.
char* qvExpandFileName(const char* name)
{
    static char expanded[3 * QV_MAX_PATH + 2];
    if (std::strpbrk(name, "*?") != nullptr) {
        qvStrnCopy(expanded, name, sizeof(expanded) - 1);
        return expanded;
    }
    char dir[QV_MAX_PATH], base[QV_MAX_PATH], ext[QV_MAX_PATH];
    qvSplitPath(name, dir, base, ext);
    if (ext[0] != '\0')
        std::snprintf(expanded, sizeof(expanded), "%s%s.%s", dir, base, ext);
    else
        std::snprintf(expanded, sizeof(expanded), "%s%s", dir, base);
    return expanded;
}

int qvChdirToFile(const char* path)
{
    const char* sep = qvFindLastOf(path, "/\\");
    // A path without a separator leaves the directory unchanged and returns 0.
    if (sep == nullptr)
        return 0;
    std::string dir(path, sep - path);
    // "/file" has an empty directory part, which stands for the root.
    if (dir.empty())
        dir = "/";
    return chdir(dir.c_str()) == 0 ? 0 : -1;
}

int qvMakeDir(const char* path, char* errorText)
{
    if (mkdir(path, 0777) == 0)
        return 1;
    int err = errno;
    if (errorText != nullptr)
        std::snprintf(errorText, QV_ERROR_TEXT_SIZE, "error %d (%s)", err, std::strerror(err));
    return 0;
}

bool qvEscapePercent(const char* text, char* output)
{
    bool found = false;
    char* o = output;
    for (const char* p = text; *p; ++p) {
        *o++ = *p;
        if (*p == '%') {
            *o++ = '%';
            found = true;
        }
    }
    *o = '\0';
    return found;
}

// Returns the number formed by the last six characters when all are digits, e.g. "trail000123"
// gives 123; otherwise, or for names shorter than six characters, -1. The value stays between 0
// and 999999.
int32_t qvFileSequence(const char* name)
{
    size_t n = std::strlen(name);
    if (n < 6)
        return -1;
    int32_t value = 0;
    for (size_t i = n - 6; i < n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return -1;
        value = value * 10 + (name[i] - '0');
    }
    return value;
}

// output must hold strlen(name) + 1 bytes. Six characters are dropped only when qvFileSequence
// finds a sequence.
char* qvStripSequence(const char* name, char* output)
{
    size_t n = std::strlen(name);
    if (qvFileSequence(name) >= 0)
        n -= 6;
    std::memcpy(output, name, n);
    output[n] = '\0';
    return output;
}

// ---------------------------------------------------------------------------
// Lists

int qvListFiles(const char* pattern, qvFileEntry** entries, int* count, qvFileCompare comparison)
{
    *entries = nullptr;
    *count = 0;
    char dir[QV_MAX_PATH], base[QV_MAX_PATH], ext[QV_MAX_PATH];
    // qvSplitPath on a pattern without a separator yields the current directory, so each listed
    // path is absolute in that case. The wildcard text is whatever follows the pattern's last
    // separator.
    qvSplitPath(pattern, dir, base, ext);
    const char* sep = qvFindLastOf(pattern, "/\\");
    std::string namePattern = sep != nullptr ? sep + 1 : pattern;
    DIR* d = opendir(dir[0] != '\0' ? dir : ".");
    if (d == nullptr)
        return 0;
    qvFileEntry* list = nullptr;
    int n = 0, capacity = 0;
    bool failed = false;
    while (struct dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (!qvWildcardMatch(namePattern.c_str(), e->d_name))
            continue;
        // The array grows 50 entries at a time.
        if (n == capacity) {
            qvFileEntry* grown =
                static_cast<qvFileEntry*>(qvRealloc(list, static_cast<int32_t>((capacity + 50) * sizeof(qvFileEntry))));
            if (grown == nullptr) {
                failed = true;
                break;
            }
            list = grown;
            capacity += 50;
        }
        std::string path = std::string(dir) + e->d_name;
        qvFileEntry& entry = list[n];
        entry.path = nullptr;
        if (qvStrDup(&entry.path, path.c_str()) == nullptr) {
            failed = true;
            break;
        }
        struct stat st;
        if (stat(path.c_str(), &st) == 0) {
            // mtime seconds go through TIMECNV_ctime_to_jts, and the sub-second part is added as
            // tv_nsec / 1000, i.e. in microseconds.
            entry.lastWrite = TIMECNV_ctime_to_jts(static_cast<int64_t>(st.st_mtim.tv_sec)) + st.st_mtim.tv_nsec / 1000;
            // Only the low 32 bits are kept: a 5368709120-byte file stores 1073741824.
            entry.size = static_cast<int64_t>(static_cast<uint32_t>(st.st_size));
        } else {
            entry.lastWrite = 0;
            entry.size = 0;
        }
        // Taken from the bare directory entry name, so the pattern's directory never affects it.
        entry.sequence = qvFileSequence(e->d_name);
        ++n;
    }
    closedir(d);
    // The entry whose copy failed was not counted in n, so only fully built entries are freed.
    if (failed) {
        qvFreeFileList(&list, n);
        return 0;
    }
    // An empty match also returns 0 with null and 0 in the outputs, the same as a failure.
    if (n == 0) {
        qvFree(list);
        return 0;
    }
    if (comparison != nullptr)
        std::qsort(list, static_cast<size_t>(n), sizeof(qvFileEntry), comparison);
    *entries = list;
    *count = n;
    return n;
}

// count must be the number of entries whose paths were filled, as qvListFiles returned.
void qvFreeFileList(qvFileEntry** entries, int count)
{
    if (entries == nullptr || *entries == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        qvFree((*entries)[i].path);
    *entries = static_cast<qvFileEntry*>(qvFree(*entries));
}

int qvCompareFileNames(const void* a, const void* b)
{
    return std::strcmp(static_cast<const qvFileEntry*>(a)->path, static_cast<const qvFileEntry*>(b)->path);
}

// Entries without a sequence (-1) sort before all numbered ones.
int qvCompareFileSequences(const void* a, const void* b)
{
    int32_t x = static_cast<const qvFileEntry*>(a)->sequence;
    int32_t y = static_cast<const qvFileEntry*>(b)->sequence;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Ageing

static bool removeIfPresent(const std::string& file, char* errorText)
{
    // A file that is already missing counts as removed.
    if (std::remove(file.c_str()) == 0 || errno == ENOENT)
        return true;
    int err = errno;
    if (errorText != nullptr)
        std::snprintf(errorText, QV_ERROR_TEXT_SIZE, "Error aging files: could not delete %s, error %d (%s)\n",
                      file.c_str(), err, std::strerror(err));
    return false;
}

// 1 renamed, 0 no source, -1 failure (error text written).
static int renameIfPresent(const std::string& from, const std::string& to, char* errorText)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return 1;
    if (errno == ENOENT)
        return 0;
    int err = errno;
    if (errorText != nullptr)
        std::snprintf(errorText, QV_ERROR_TEXT_SIZE, "Error aging files: could not rename %s to %s, error %d (%s)\n",
                      from.c_str(), to.c_str(), err, std::strerror(err));
    return -1;
}

// Shifts numbered copies up one step, dropping the oldest. With count 3 and "log.txt": remove
// log2.txt and rename log1.txt to log2.txt, then log0.txt to log1.txt, then log.txt to log0.txt.
// With dotFlag the names are "log.0.txt" and so on. A count of 0 or less does nothing. The first
// failure stops the walk with the files partly moved.
int qvAgeFiles(const char* name, short count, char* errorText, int dotFlag)
{
    std::string full(name), base(name), ext;
    // Only a point in the file's own name starts the extension.
    size_t dot = full.rfind('.');
    size_t sep = full.find_last_of("/\\");
    // Only a '.' in the last component is taken, so for "/a.b/c" the number goes at the end of the
    // whole name.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) {
        base = full.substr(0, dot);
        ext = full.substr(dot);
    }
    auto numbered = [&](int n) {
        char buf[16];
        std::snprintf(buf, sizeof(buf), dotFlag ? ".%hd" : "%hd", static_cast<short>(n));
        return base + buf + ext;
    };
    for (int n = count - 1; n >= 0; --n) {
        // Each target slot is emptied first; if its source is missing, the slot simply stays
        // empty.
        if (!removeIfPresent(numbered(n), errorText))
            return 0;
        if (renameIfPresent(n == 0 ? full : numbered(n - 1), numbered(n), errorText) < 0)
            return 0;
    }
    if (errorText != nullptr)
        errorText[0] = '\0';
    return 1;
}

// Like qvAgeFiles, but the number is always appended as ".n" after the whole name. *moved counts
// the renames done, even when the walk stops on a failure.
int qvAgeFilesNumbered(const char* name, int count, int* moved, char* errorText)
{
    std::string full(name);
    auto numbered = [&](int n) { return full + "." + std::to_string(n); };
    int renamed = 0;
    int result = 1;
    for (int n = count - 1; n >= 0; --n) {
        if (!removeIfPresent(numbered(n), errorText)) {
            result = 0;
            break;
        }
        int r = renameIfPresent(n == 0 ? full : numbered(n - 1), numbered(n), errorText);
        if (r < 0) {
            result = 0;
            break;
        }
        renamed += r;
    }
    if (moved != nullptr)
        *moved = renamed;
    return result;
}

// errorText must be non-null, since every failure writes it without a check. The output is created
// or truncated and filled one byte at a time.
bool qvCopyFile(const char* from, const char* to, char* errorText)
{
    FILE* in = std::fopen(from, "r");
    if (in == nullptr) {
        int err = errno;
        std::snprintf(errorText, QV_ERROR_TEXT_SIZE,
                      "Error copying files: could not open input file %s, error %d (%s)\n", from, err,
                      std::strerror(err));
        return false;
    }
    FILE* out = std::fopen(to, "w");
    if (out == nullptr) {
        int err = errno;
        std::fclose(in);
        std::snprintf(errorText, QV_ERROR_TEXT_SIZE,
                      "Error copying files: could not open output file %s, error %d (%s)\n", to, err,
                      std::strerror(err));
        return false;
    }
    int c;
    bool ok = true;
    while ((c = std::fgetc(in)) != EOF)
        if (std::fputc(c, out) == EOF) {
            ok = false;
            break;
        }
    // fclose of the output is checked because buffered bytes are written then, so a full disk may
    // show up only here.
    if (std::fclose(out) != 0)
        ok = false;
    std::fclose(in);
    if (!ok) {
        // errno here comes from whichever of fputc or fclose failed last.
        int err = errno;
        std::snprintf(errorText, QV_ERROR_TEXT_SIZE,
                      "Error copying files: could not write output file %s, error %d (%s)\n", to, err,
                      std::strerror(err));
    }
    return ok;
}

// Writes 16 bytes per line: the offset (startOffset plus the position) in 9 columns, hex in 2-byte
// groups padded to 45 columns, then the printable characters with '.' for the rest and each '%'
// shown twice. For example, 20 bytes give a full line and a line of 4 bytes. Ends with two line
// breaks.
void qvHexDump(FILE* stream, const void* data, long startOffset, long length)
{
    const unsigned char* b = static_cast<const unsigned char*>(data);
    for (long off = 0; off < length; off += 16) {
        long k = length - off < 16 ? length - off : 16;
        std::string hex, chars;
        for (long i = 0; i < k; ++i) {
            char h[4];
            std::snprintf(h, sizeof(h), "%02X", b[off + i]);
            hex += h;
            if (i % 2 == 1)
                hex += ' ';
            unsigned char c = b[off + i];
            if (qvIsPrint(c)) {
                chars += static_cast<char>(c);
                if (c == '%')
                    chars += '%';
            } else {
                chars += '.';
            }
        }
        std::fprintf(stream, "%9ld: %-45s  %s\n", startOffset + off, hex.c_str(), chars.c_str());
    }
    std::fputs("\n\n", stream);
}

// ---------------------------------------------------------------------------
// Messages raised by this file

static CMessage* qvRaiseMessage1077(CSourceContext* source, int32_t descriptor, int mode)
{
    // The descriptor is the message's only argument.
    return qvRaiseMessage(source, 1077, mode, descriptor);
}
