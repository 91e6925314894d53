// Long-message channel to an agent: one TCP connection with 4-byte length frames,
// optionally compressing every message with one raw deflate stream per direction.
#pragma once

#include <cstdint>

#include "app/korvessa/computl.h"
#include "qvlib/qvnet/ipc.h"
#include "qvlib/qvstd/dynbuf.h"

const uint8_t IPCLONG_COMPRESSED_FLAG = 0x43; // "C"
// Any other flag means the message follows as it is; the agent marks the
// frames it sends that way with "U".
const uint8_t IPCLONG_STORED_FLAG = 0x55; // "U"
const int32_t IPCLONG_HEADER_LENGTH = 5; // flag and 4-byte message length

struct IPCLONG_COUNTERS {
    int32_t messages;
    int64_t payloadBytes; // messages as the caller sees them
    int64_t wireBytes; // frame payloads
};

struct IPCLONG_CONN {
    int32_t ok; // 1 after the last open, read or write succeeded
    IPC_HANDLE connection; // read mode 101; its receive buffer gets each frame
    DYNBUF inflateBuffer; // decompressed message (compression on)
    DYNBUF deflateBuffer; // outgoing compressed frame (compression on)
    DYNBUF sendBuffer; // outgoing plain frame
    DYNBUF message; // view of the last message received or frame built
    COMPUTL_CTX compression;
    int32_t openRetries; // connect attempts made in the current open
    int32_t compress; // non-zero: compress every message
    uint16_t agentPort; // 0 = ask the agent manager
    uint16_t managerPort;
    char* host; // host of the agent and its manager
    int32_t keepHandlePort; // 0: init copies the agent port into the connection
    char* program; // first field of the START request
    char* agentName; // name the agent is started under
    char* extraText; // TAB-ended fields appended to the START request
    char* parameters; // PARAMS field of the START request; none when null
    IPCLONG_COUNTERS received;
    IPCLONG_COUNTERS sent;
    int32_t unpackFailurePosted; // message 1108 went out since init: a bad peer cannot flood the console
    int32_t readAhead; // set before init: a client reads whatever has arrived and takes frames from it
    DYNBUF ahead; // the read-ahead (readAhead): bytes up to its length, unread from aheadStart
    int32_t aheadStart;
    char* wholeErrorText; // the whole text of the last open's failure when connection.errorText holds only its start
};

int IPCLONG_init(IPCLONG_CONN* conn);
int IPCLONG_open(IPCLONG_CONN* conn);
int IPCLONG_read(IPCLONG_CONN* conn, int32_t timeout);
int IPCLONG_write(IPCLONG_CONN* conn, const void* message, int32_t length);
// Sends a frame built elsewhere (length prefix included) that carries a
// message of messageLength bytes; counted like IPCLONG_write's frames.
int IPCLONG_writeFrame(IPCLONG_CONN* conn, const void* frame, int32_t length, int32_t messageLength);
int IPCLONG_close(IPCLONG_CONN* conn);
// The connection's last error text, whole: connection.errorText is a field of
// 100 bytes, and a failed open may have kept a longer text beside it.
const char* IPCLONG_errorText(const IPCLONG_CONN* conn);
// Closes the connection and frees what IPCLONG_init set up (streams and
// buffers); the text fields stay the caller's.
void IPCLONG_release(IPCLONG_CONN* conn);
// Writes the head of a compressed frame: the 4-byte frame length, the flag
// and the message length, for compressedLength bytes of deflate after it.
void IPCLONG_putCompressedHead(void* frame, int32_t compressedLength, int32_t messageLength);
// Writes the head of a stored frame on a compressing connection: the 4-byte
// frame length, the stored flag and the message length, for the message
// itself after it.
void IPCLONG_putStoredHead(void* frame, int32_t messageLength);
int IPCLONG_serverOpen(IPCLONG_CONN* conn);
int pack_msg(IPCLONG_CONN* conn, const void* message, int32_t length);
// Appends the frame of one message, packed as pack_msg packs it, to out.
// It uses only the compressing stream and the send counters: the one thread
// that sends on a connection may call it while another thread reads. 1, or 0
// with the reason in errorText and nothing appended.
int IPCLONG_packAppend(IPCLONG_CONN* conn, const void* message, int32_t length, DYNBUF* out, char* errorText,
                       size_t errorRoom);
// IPCLONG_packAppend on another stream of the connection's settings that is
// at a message boundary, as every such stream is after a message: a message's
// packed bytes then depend on the message alone, so one connection's
// messages may be packed on several streams at once and sent in order.
// Counts nothing; *wireBytes gets the frame's payload bytes.
int IPCLONG_packAppendOn(COMPUTL_CTX* compression, int32_t compress, const void* message, int32_t length, DYNBUF* out,
                         int64_t* wireBytes, char* errorText, size_t errorRoom);
// Counts messages packed with IPCLONG_packAppendOn as sent on the connection.
void IPCLONG_countPacked(IPCLONG_CONN* conn, int32_t messages, int64_t payloadBytes, int64_t wireBytes);
int unpack_msg(IPCLONG_CONN* conn);
