// Compression contexts (component "korvessa.computl").
#include "app/korvessa/computl.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

void setText(COMPUTL_CTX* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
void setText(COMPUTL_CTX* ctx, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    vsnprintf(ctx->errorText, sizeof ctx->errorText, format, ap);
    va_end(ap);
}

bool initFailed(COMPUTL_CTX* ctx, ZSTREAM* z)
{
    if (z && z->lastResult == Z_OK)
        return false;
    setText(ctx, "ZLIB_compressinit error (%s)",
            z && z->errorText ? z->errorText : ZSTREAM_errorText(Z_MEM_ERROR, nullptr));
    return true;
}

// After a failed pack the stream may hold output the peer never sees: start a
// fresh raw stream. The last message sent ended with a full flush on a block
// boundary, so the peer's inflate reads the new blocks as a continuation.
void resetCompressor(ZSTREAM* z)
{
    deflateReset(&z->zs);
}

// Runs one step of the stream into the room left after the *total bytes
// already produced, and adds what it produced to *total; returns zlib's code.
int runStep(ZSTREAM* z, int (*step)(ZSTREAM*), unsigned char* out, int32_t room, int32_t* total)
{
    z->output = out + *total;
    z->outputRoom = room - *total;
    int code = step(z);
    *total += z->outputProduced;
    return code;
}

} // namespace

int COMPUTL_init(COMPUTL_CTX* ctx, int compress, int decompress)
{
    ctx->errorText[0] = '\0';
    if (compress) {
        ctx->compress = ZSTREAM_compressInit(nullptr);
        if (initFailed(ctx, ctx->compress))
            return 0;
    }
    if (decompress) {
        ZSTREAM* z = ZSTREAM_create();
        ctx->decompress = z;
        if (!z || !ZSTREAM_decompressInit(z)) {
            initFailed(ctx, z);
            return 0;
        }
    }
    return 1;
}

int COMPUTL_pack(COMPUTL_CTX* ctx, const void* input, int32_t length, void* output, int32_t* produced, int32_t room)
{
    ZSTREAM* z = ctx->compress;
    *produced = 0;
    if (!z || length < 0 || room < 0) {
        setText(ctx, "Compression function returned %ld\n", long(Z_STREAM_ERROR));
        return 0;
    }
    unsigned char* out = static_cast<unsigned char*>(output);
    int32_t total = 0;

    // The message is fed with the full flush asked at once: the same bytes
    // as feeding it and flushing after, in one deflate call instead of two.
    z->flushMode = Z_FULL_FLUSH;
    z->input = static_cast<const unsigned char*>(input);
    z->inputLength = length;
    int code;
    // An empty message has nothing to feed (deflate would report no progress):
    // it is only flushed.
    while (length > 0) {
        code = runStep(z, ZSTREAM_compress, out, room, &total);
        if (code != Z_OK && code != Z_STREAM_END) {
            setText(ctx, "Compression function returned %ld\n", long(code));
            resetCompressor(z);
            return 0;
        }
        if (z->inputRemaining == 0 || z->outputProduced == 0)
            break;
    }

    do {
        code = runStep(z, ZSTREAM_compressFlush, out, room, &total);
        if (code != Z_OK && code != Z_BUF_ERROR) {
            setText(ctx, "Compression flush function returned %d\n", code);
            resetCompressor(z);
            return 0;
        }
    } while (z->outputProduced > 0 && total < room);

    // Output zlib could not place means the room was too small.
    unsigned pending = 0;
    int bits = 0;
    deflatePending(&z->zs, &pending, &bits);
    if (z->inputRemaining > 0 || pending > 0 || bits > 0 || total > room) {
        int32_t wanted = total + int32_t(pending) + z->inputRemaining + (bits > 0 ? 1 : 0);
        setText(ctx, "compression failed, comp buf length %d exceed max %d (in len = %d)", wanted, room, length);
        resetCompressor(z);
        return 0;
    }
    *produced = total;
    return 1;
}

int COMPUTL_unpack(COMPUTL_CTX* ctx, const void* input, int32_t length, void* output, int32_t* produced, int32_t room)
{
    ZSTREAM* z = ctx->decompress;
    *produced = 0;
    if (!z || length < 0 || room < 0) {
        setText(ctx, "Decompression function returned %d\n", Z_STREAM_ERROR);
        return 0;
    }
    unsigned char* out = static_cast<unsigned char*>(output);
    int32_t total = 0;

    z->flushMode = Z_NO_FLUSH;
    z->input = static_cast<const unsigned char*>(input);
    z->inputLength = length;
    int code;
    do {
        int32_t remainingBefore = z->inputLength > 0 ? z->inputLength : z->inputRemaining;
        code = runStep(z, ZSTREAM_decompress, out, room, &total);
        if (code != Z_OK && code != Z_BUF_ERROR) {
            setText(ctx, "Decompression function returned %d\n", code);
            return 0;
        }
        if (z->outputProduced == 0 && z->inputRemaining == remainingBefore)
            break; // no progress
    } while (z->inputRemaining > 0);

    do {
        code = runStep(z, ZSTREAM_decompressFlush, out, room, &total);
        if (code != Z_OK && code != Z_BUF_ERROR) {
            setText(ctx, "Decompression function returned %d\n", code);
            return 0;
        }
    } while (z->outputProduced > 0 && total < room);

    // With the room used up, find out whether more output was waiting.
    bool overflow = z->inputRemaining > 0;
    if (!overflow && total >= room) {
        unsigned char probe;
        z->output = &probe;
        z->outputRoom = 1;
        ZSTREAM_decompressFlush(z);
        overflow = z->outputProduced > 0;
    }
    if (overflow) {
        setText(ctx, "compression failed, decompressed buf length %d exceed max %d (comp len = %d)", total + 1, room,
                length);
        return 0;
    }
    *produced = total;
    return 1;
}
