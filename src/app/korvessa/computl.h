// Compression context of one connection: a compressing and a decompressing raw
// deflate stream, each message packed or unpacked whole with a full flush.
#pragma once

#include <cstdint>

#include "app/korvessa/zstream.h"

struct COMPUTL_CTX {
    ZSTREAM* compress;
    ZSTREAM* decompress;
    char errorText[500];
};

int COMPUTL_init(COMPUTL_CTX* ctx, int compress, int decompress);
int COMPUTL_pack(COMPUTL_CTX* ctx, const void* input, int32_t length, void* output, int32_t* produced, int32_t room);
int COMPUTL_unpack(COMPUTL_CTX* ctx, const void* input, int32_t length, void* output, int32_t* produced, int32_t room);
