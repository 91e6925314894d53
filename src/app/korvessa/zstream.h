// Self-describing wrapper around one zlib raw deflate or inflate stream.
#pragma once

#include <cstdint>
#include <zlib.h>

const int32_t ZSTREAM_MAGIC = 0x10001;

struct ZSTREAM {
    int32_t magic; // ZSTREAM_MAGIC
    int32_t size; // sizeof(ZSTREAM); both checked by every operation
    int32_t lastResult; // last zlib return code
    z_stream zs;
    int32_t method; // 8 = deflated
    int32_t flushMode; // flush mode of the main compress and decompress calls
    int32_t strategy;
    int32_t level;
    const unsigned char* input;
    int32_t inputLength; // bytes to feed on the next call (0 once fed)
    int32_t inputRemaining; // input zlib did not consume in the last call
    unsigned char* output;
    int32_t outputRoom;
    int32_t outputProduced; // bytes written by the last call
    int32_t owned; // -1 when ZSTREAM_create allocated the object
    int32_t errorTextRoom;
    char* errorText;
    int64_t totalOutput;
    int64_t totalInput;
};

ZSTREAM* ZSTREAM_create();
ZSTREAM* ZSTREAM_compressInit(ZSTREAM* z);
int ZSTREAM_compress(ZSTREAM* z);
int ZSTREAM_compressFlush(ZSTREAM* z);
int ZSTREAM_compressEnd(ZSTREAM* z);
// Between two messages of a stream that ends each with a full flush: the
// messages from now on go in stored blocks (level 0) with the smallest hash,
// so that each full flush clears 512 bytes of it instead of 64 KB. Nothing
// after a full flush refers back, so a new compressor continues the same
// raw deflate stream for its reader. 0 when done, else the zlib code.
int ZSTREAM_compressStored(ZSTREAM* z);
ZSTREAM* ZSTREAM_decompressInit(ZSTREAM* z);
int ZSTREAM_decompress(ZSTREAM* z);
int ZSTREAM_decompressFlush(ZSTREAM* z);
int ZSTREAM_decompressEnd(ZSTREAM* z);
int ZSTREAM_free(ZSTREAM* z);
const char* ZSTREAM_errorText(int code, char* destination);
