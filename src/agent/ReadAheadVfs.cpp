#include "agent/ReadAheadVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

const char kName[] = "korv-readahead";
// The first read ahead, and the most: larger reads gained nothing measured.
const int kFirstChunk = 32 * 1024;
const int kMaxChunk = 256 * 1024;
// Only page reads may be read ahead: smaller reads (the file header's
// fields, read as a transaction begins) and larger ones go straight to the
// file and leave the order alone.
const int kMinPage = 512;
const int kMaxPage = 64 * 1024;
// A read counts as in order when it starts this close to where the last one
// ended: a file's pages are in about the order a scan reads them, not exactly.
const sqlite3_int64 kNear = 16 * 1024;
// Reads in order before the layer reads ahead: a key look-up's descent may
// read two neighbouring pages (the first page, then a root beside it), a
// scan reads hundreds.
const int kInOrderBeforeAhead = 2;

sqlite3_vfs* base = nullptr;
sqlite3_vfs vfs;
sqlite3_io_methods methods;

struct File {
    sqlite3_file header; // first: SQLite passes this layer's files as sqlite3_file
    sqlite3_file* real;
    bool readsAhead; // the main database file only
    unsigned char* chunk;
    sqlite3_int64 chunkAt;
    int chunkLength;
    int window; // the next read ahead's size; 0 until reads run in order
    int inOrder; // reads in a row, each starting where the one before ended
    sqlite3_int64 nextInOrder; // where a read that follows the last one starts
    sqlite3_int64 size; // the file's size once a read ahead passed its end; else -1
};

sqlite3_file* real(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file)->real;
}

// Whatever was read ahead is no longer served.
void forget(sqlite3_file* file)
{
    File* f = reinterpret_cast<File*>(file);
    f->chunkLength = 0;
    f->window = 0;
    f->inOrder = 0;
    f->nextInOrder = -1;
    f->size = -1;
}

int readDirect(File* f, void* out, int amount, sqlite3_int64 offset)
{
    return f->real->pMethods->xRead(f->real, out, amount, offset);
}

int xRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset)
{
    File* f = reinterpret_cast<File*>(file);
    if (!f->readsAhead || amount < kMinPage || amount > kMaxPage)
        return readDirect(f, out, amount, offset);
    const sqlite3_int64 end = offset + amount;
    if (f->chunkLength > 0 && offset >= f->chunkAt && end <= f->chunkAt + f->chunkLength) {
        // A scan reads a chunk's pages in about their order, not exactly
        // (a page written before its neighbour): each counts as in order.
        ++f->inOrder;
        f->nextInOrder = std::max(f->nextInOrder, end);
        std::memcpy(out, f->chunk + (offset - f->chunkAt), size_t(amount));
        return SQLITE_OK;
    }
    const bool near = f->nextInOrder >= 0 && offset >= f->nextInOrder - kNear && offset <= f->nextInOrder + kNear;
    f->inOrder = near ? f->inOrder + 1 : 0;
    f->nextInOrder = end;
    if (f->inOrder < kInOrderBeforeAhead) {
        f->window = 0;
        return readDirect(f, out, amount, offset);
    }
    f->window = f->window == 0 ? kFirstChunk : std::min(f->window * 2, kMaxChunk);
    if (f->window < amount)
        f->window = amount;
    // Near the file's end the read ahead stops at it.
    const int ahead = f->size < 0 ? f->window : int(std::min<sqlite3_int64>(f->window, f->size - offset));
    if (ahead <= amount)
        return readDirect(f, out, amount, offset);
    if (!f->chunk) {
        f->chunk = static_cast<unsigned char*>(std::malloc(size_t(kMaxChunk)));
        if (!f->chunk)
            return readDirect(f, out, amount, offset);
    }
    f->chunkLength = 0;
    const int rc = f->real->pMethods->xRead(f->real, f->chunk, ahead, offset);
    if (rc != SQLITE_OK) {
        // Past the file's end (a short read: its size bounds the next ones)
        // or a failure: the page is read on its own, and that read reports
        // what the file layer reports.
        if (rc == SQLITE_IOERR_SHORT_READ && f->real->pMethods->xFileSize(f->real, &f->size) != SQLITE_OK)
            f->size = -1;
        return readDirect(f, out, amount, offset);
    }
    f->chunkAt = offset;
    f->chunkLength = ahead;
    std::memcpy(out, f->chunk, size_t(amount));
    return SQLITE_OK;
}

int xClose(sqlite3_file* file)
{
    File* f = reinterpret_cast<File*>(file);
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    std::free(f->chunk);
    std::free(f->real);
    f->chunk = nullptr;
    f->real = nullptr;
    return rc;
}

int xWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    forget(file);
    return real(file)->pMethods->xWrite(real(file), data, amount, offset);
}

int xTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    forget(file);
    return real(file)->pMethods->xTruncate(real(file), size);
}

int xSync(sqlite3_file* file, int flags)
{
    return real(file)->pMethods->xSync(real(file), flags);
}

int xFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return real(file)->pMethods->xFileSize(real(file), size);
}

// A lock change begins or ends a transaction.
int xLock(sqlite3_file* file, int level)
{
    forget(file);
    return real(file)->pMethods->xLock(real(file), level);
}

int xUnlock(sqlite3_file* file, int level)
{
    forget(file);
    return real(file)->pMethods->xUnlock(real(file), level);
}

int xCheckReservedLock(sqlite3_file* file, int* out)
{
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}

int xFileControl(sqlite3_file* file, int op, void* arg)
{
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}

int xSectorSize(sqlite3_file* file)
{
    return real(file)->pMethods->xSectorSize(real(file));
}

int xDeviceCharacteristics(sqlite3_file* file)
{
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}

int xShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    forget(file);
    return real(file)->pMethods->xShmMap(real(file), region, size, extend, out);
}

// A WAL reader begins and ends its transaction with these locks.
int xShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    forget(file);
    return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}

void xShmBarrier(sqlite3_file* file)
{
    real(file)->pMethods->xShmBarrier(real(file));
}

int xShmUnmap(sqlite3_file* file, int deleteFlag)
{
    forget(file);
    return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
}

int xFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    return real(file)->pMethods->xFetch(real(file), offset, amount, out);
}

int xUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    return real(file)->pMethods->xUnfetch(real(file), offset, page);
}

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    File* f = reinterpret_cast<File*>(file);
    std::memset(f, 0, sizeof *f);
    f->real = static_cast<sqlite3_file*>(std::calloc(1, size_t(base->szOsFile)));
    if (!f->real)
        return SQLITE_NOMEM;
    const int rc = base->xOpen(base, name, f->real, flags, outFlags);
    // The methods this layer offers are those of version 3; a file whose own
    // methods are older would lack the calls passed on. SQLite calls no
    // method of a file whose open failed.
    if (rc != SQLITE_OK || !f->real->pMethods || f->real->pMethods->iVersion < methods.iVersion) {
        if (f->real->pMethods)
            f->real->pMethods->xClose(f->real);
        std::free(f->real);
        f->real = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    f->readsAhead = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    forget(file);
    f->header.pMethods = &methods;
    return SQLITE_OK;
}

void setUp()
{
    base = sqlite3_vfs_find(nullptr);
    if (!base)
        return;
    methods.iVersion = 3;
    methods.xClose = xClose;
    methods.xRead = xRead;
    methods.xWrite = xWrite;
    methods.xTruncate = xTruncate;
    methods.xSync = xSync;
    methods.xFileSize = xFileSize;
    methods.xLock = xLock;
    methods.xUnlock = xUnlock;
    methods.xCheckReservedLock = xCheckReservedLock;
    methods.xFileControl = xFileControl;
    methods.xSectorSize = xSectorSize;
    methods.xDeviceCharacteristics = xDeviceCharacteristics;
    methods.xShmMap = xShmMap;
    methods.xShmLock = xShmLock;
    methods.xShmBarrier = xShmBarrier;
    methods.xShmUnmap = xShmUnmap;
    methods.xFetch = xFetch;
    methods.xUnfetch = xUnfetch;
    // Everything but opening a file is the default layer's.
    vfs = *base;
    vfs.pNext = nullptr;
    vfs.zName = kName;
    vfs.szOsFile = int(sizeof(File));
    vfs.xOpen = xOpen;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK)
        base = nullptr;
}

} // namespace

const char* readAheadVfsName()
{
    static std::once_flag once;
    std::call_once(once, setUp);
    return base ? kName : nullptr;
}
