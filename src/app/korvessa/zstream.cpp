// zlib raw deflate/inflate stream wrapper.
#include "app/korvessa/zstream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One row of the code-to-text table; text holds at most 31 characters plus its terminator.
struct ErrorEntry {
    int16_t code;
    char text[32];
};

// Searched in order by ZSTREAM_errorText; the -99 row ends the search and answers for any code not
// listed.
const ErrorEntry kErrors[] = {
    {0, " 0: No error"},        {1, " 1: Stream end"},
    {2, " 2: Need dictionary"}, {-1, "-1: file error  "},
    {-2, "-2: Stream error"},   {-3, "-3: Data error"},
    {-4, "-4: Memory error"},   {-5, "-5: Buffer error"},
    {-6, "-6: Version error"},  {-99, "*** Unknown error number ***"},
};

const int kErrorTextRoom = 256;
const int kWindowBits = -15; // raw deflate, 32 KB window
const int kMemLevel = 8;

// Copied, not formatted: a flush with nothing left to do answers Z_BUF_ERROR
// on nearly every message, on both ends of every connection.
void keepText(ZSTREAM* z, int code)
{
    if (code == 0 || !z->errorText || z->errorTextRoom <= 0)
        return;
    const char* text = ZSTREAM_errorText(code, nullptr);
    // Truncates to the room less one so the terminator always fits: with 256 bytes of room, at
    // most 255 characters are copied.
    const size_t n = strnlen(text, size_t(z->errorTextRoom) - 1);
    memcpy(z->errorText, text, n);
    z->errorText[n] = '\0';
}

// -4 for a missing object, -6 (with its text) for one that is not a stream.
int check(ZSTREAM* z)
{
    if (!z)
        return Z_MEM_ERROR;
    if (z->magic != ZSTREAM_MAGIC || z->size != int32_t(sizeof(ZSTREAM))) {
        keepText(z, Z_VERSION_ERROR);
        return Z_VERSION_ERROR;
    }
    return Z_OK;
}

// Records the code in lastResult along with its text, so callers can inspect the outcome after the
// init functions, which return the object rather than the code.
int result(ZSTREAM* z, int code)
{
    z->lastResult = code;
    keepText(z, code);
    return code;
}

void feed(ZSTREAM* z)
{
    // Only fresh input repoints zlib; with inputLength 0, whatever zlib left unconsumed from the
    // previous call is still pointed to and is continued.
    if (z->inputLength > 0) {
        z->zs.next_in = const_cast<Bytef*>(z->input);
        z->zs.avail_in = uInt(z->inputLength);
        z->totalInput += z->inputLength;
        z->inputLength = 0;
    }
}

void account(ZSTREAM* z, uInt roomBefore)
{
    // For example, 4096 bytes of room with 1000 left after the call gives outputProduced 3096.
    z->outputProduced = int32_t(roomBefore - z->zs.avail_out);
    z->totalOutput += z->outputProduced;
    z->inputRemaining = int32_t(z->zs.avail_in);
}

// Runs one deflate or inflate call into the output room.
int run(ZSTREAM* z, bool deflating, int flush)
{
    // Every call writes from the start of output again, so the caller must take the bytes produced
    // before the next call; a negative room counts as none.
    z->zs.next_out = z->output;
    z->zs.avail_out = uInt(z->outputRoom > 0 ? z->outputRoom : 0);
    uInt before = z->zs.avail_out;
    int code = deflating ? deflate(&z->zs, flush) : inflate(&z->zs, flush);
    account(z, before);
    return result(z, code);
}

} // namespace

ZSTREAM* ZSTREAM_create()
{
    ZSTREAM* z = static_cast<ZSTREAM*>(calloc(1, sizeof(ZSTREAM)));
    if (!z)
        return nullptr;
    z->magic = ZSTREAM_MAGIC;
    z->size = int32_t(sizeof(ZSTREAM));
    z->method = Z_DEFLATED;
    z->flushMode = Z_NO_FLUSH;
    z->strategy = Z_DEFAULT_STRATEGY;
    z->level = 2;
    // Marks heap allocation so that ZSTREAM_free releases the object itself.
    z->owned = -1;
    z->errorText = static_cast<char*>(calloc(1, kErrorTextRoom));
    // When the text buffer cannot be allocated the room stays 0, which makes keepText skip
    // copying.
    z->errorTextRoom = z->errorText ? kErrorTextRoom : 0;
    return z;
}

ZSTREAM* ZSTREAM_compressInit(ZSTREAM* z)
{
    if (!z)
        z = ZSTREAM_create();
    if (check(z) != Z_OK)
        return z;
    result(z, deflateInit2(&z->zs, z->level, z->method, kWindowBits, kMemLevel, z->strategy));
    return z;
}

int ZSTREAM_compress(ZSTREAM* z)
{
    int c = check(z);
    if (c != Z_OK)
        return c;
    feed(z);
    return run(z, true, z->flushMode);
}

int ZSTREAM_compressFlush(ZSTREAM* z)
{
    int c = check(z);
    if (c != Z_OK)
        return c;
    return run(z, true, Z_FULL_FLUSH);
}

int ZSTREAM_compressEnd(ZSTREAM* z)
{
    int c = check(z);
    if (c != Z_OK)
        return c;
    return result(z, deflateEnd(&z->zs));
}

int ZSTREAM_compressStored(ZSTREAM* z)
{
    int c = check(z);
    if (c != Z_OK)
        return c;
    deflateEnd(&z->zs);
    // Stored in the object so a later ZSTREAM_compressInit on it also uses level 0.
    z->level = 0;
    return result(z, deflateInit2(&z->zs, 0, z->method, kWindowBits, 1, z->strategy));
}

ZSTREAM* ZSTREAM_decompressInit(ZSTREAM* z)
{
    if (!z)
        z = ZSTREAM_create();
    if (check(z) != Z_OK)
        return nullptr;
    // Only decompression restarts the byte totals; compression keeps counting across
    // reinitialisation.
    z->totalInput = 0;
    z->totalOutput = 0;
    if (result(z, inflateInit2(&z->zs, kWindowBits)) != Z_OK)
        return nullptr;
    return z;
}

int ZSTREAM_decompress(ZSTREAM* z)
{
    int c = check(z);
    if (c != Z_OK)
        return c;
    feed(z);
    return run(z, false, z->flushMode);
}

int ZSTREAM_decompressFlush(ZSTREAM* z)
{
    int c = check(z);
    if (c != Z_OK)
        return c;
    feed(z);
    // inflate knows no full flush; a sync flush asks it for everything it can give.
    return run(z, false, Z_SYNC_FLUSH);
}

int ZSTREAM_decompressEnd(ZSTREAM* z)
{
    int c = check(z);
    if (c != Z_OK)
        return c;
    return result(z, inflateEnd(&z->zs));
}

int ZSTREAM_free(ZSTREAM* z)
{
    if (!z)
        return Z_MEM_ERROR;
    free(z->errorText);
    z->errorText = nullptr;
    z->errorTextRoom = 0;
    // Only the error text and, when owned, the object are released here; the zlib state is
    // released by the End calls.
    if (z->owned == -1)
        free(z);
    return 0;
}

const char* ZSTREAM_errorText(int code, char* destination)
{
    const ErrorEntry* e = kErrors;
    // Linear scan; an unknown code stops at the sentinel and gets its text. destination, when
    // given, needs room for up to 32 bytes.
    while (e->code != -99 && e->code != code)
        ++e;
    if (destination)
        strcpy(destination, e->text);
    return e->text;
}
