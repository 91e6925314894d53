// Long-message channel (component "qvnet.ipclong").
#include "qvlib/qvnet/ipclong.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvnet/wsacodes.h"
#include "qvlib/qvstd/timeutl.h"
#include "platform/kit/RWCancellation.h"

namespace {

const int32_t kBufferSize = 50000;
const int32_t kPlainReserve = 10;
const int32_t kCompressReserve = 2000;
const int32_t kConnectAttempts = 6;
const int32_t kRetryPause = 200; // hundredths of a second
const int32_t kManagerTimeout = 6000; // hundredths of a second
const int64_t kMaxDeflateRatio = 1032;
// Room of a client's read-ahead: a window of confirm answers fits at once.
const int32_t kReadAheadSize = 256 * 1024;

// Messages and the error context (end of file).
void post1108(int32_t compressedLength, const char* text);
void post1109(int32_t length, const char* text);
void takeKeptError(IPCLONG_CONN* conn);
void pause(int32_t hundredths);

void zeroCounters(IPCLONG_COUNTERS* c)
{
    c->messages = 0;
    c->payloadBytes = 0;
    c->wireBytes = 0;
}

// The first line of a text, cut to the connection's error text field.
void setFirstLine(IPC_HANDLE* h, const char* text)
{
    // strcspn gives the length up to the first newline or the end, and the cut leaves room for the
    // terminator, so a 250-character line in a 100-byte field keeps 99 characters.
    size_t n = strcspn(text, "\n");
    if (n >= sizeof h->errorText)
        n = sizeof h->errorText - 1;
    memcpy(h->errorText, text, n);
    h->errorText[n] = '\0';
}

// Keeps any text the transport already wrote and otherwise records the error kind; it returns 0 so
// a failing read or write can return it directly.
int terminated(IPCLONG_CONN* conn)
{
    IPC_HANDLE* h = &conn->connection;
    if (h->errorText[0] == '\0')
        snprintf(h->errorText, sizeof h->errorText, "connection terminated (error %d)", h->errorKind);
    return 0;
}

// A frame that breaks the protocol: the stream is out of step, so the
// connection is closed and must be opened again. The text keeps its first line.
int dropConnection(IPCLONG_CONN* conn, const char* text)
{
    IPC_HANDLE* h = &conn->connection;
    h->errorKind = IPC_ERR_SOCKET;
    // The socket code is cleared because the failure comes from the frame's content, not from an
    // OS call.
    h->socketErrorCode = 0;
    setFirstLine(h, text);
    // Clearing connected and closing the data socket ends the connection; only IPCLONG_open makes
    // a new one.
    h->connected = 0;
    IPC_closesocket(&h->dataSocket);
    return 0;
}

int protocolError(IPCLONG_CONN* conn, const char* format, long value)
{
    char text[100];
    snprintf(text, sizeof text, format, value);
    return dropConnection(conn, text);
}

} // namespace

// Must run before open, read or write. It sizes the buffers they fill, sets 4-byte framing over
// TCP, zeroes the counters and always returns 1.
int IPCLONG_init(IPCLONG_CONN* conn)
{
    // compress must be set before this call, since the stream and its two buffers are set up only
    // here.
    if (conn->compress) {
        COMPUTL_init(&conn->compression, 1, 1);
        DYNBUF_init(&conn->inflateBuffer, kBufferSize, kCompressReserve);
        DYNBUF_init(&conn->deflateBuffer, kBufferSize, kCompressReserve);
    }
    DYNBUF_init(&conn->connection.receiveBuffer, kBufferSize, kPlainReserve);
    DYNBUF_init(&conn->sendBuffer, kBufferSize, kPlainReserve);
    if (conn->readAhead)
        DYNBUF_init(&conn->ahead, kReadAheadSize, 0);
    conn->ahead.length = 0;
    conn->aheadStart = 0;
    conn->connection.readMode = IPC_MODE_4BYTE;
    conn->connection.protocol = IPC_PROTOCOL_TCP;
    // With keepHandlePort set, the port the caller put into the connection is used as it stands.
    if (!conn->keepHandlePort)
        conn->connection.port = conn->agentPort;
    zeroCounters(&conn->received);
    zeroCounters(&conn->sent);
    conn->unpackFailurePosted = 0;
    return 1;
}

int IPCLONG_open(IPCLONG_CONN* conn)
{
    // ok stays 0 on every failure path, and a long text kept by an earlier open is dropped so
    // IPCLONG_errorText cannot return it.
    conn->ok = 0;
    free(conn->wholeErrorText);
    conn->wholeErrorText = nullptr;
    IPC_HANDLE* h = &conn->connection;
    const char* host = conn->host ? conn->host : "";
    // Only a zero agent port asks the manager; the learned port is stored in agentPort, so later
    // opens connect straight to it.
    if (conn->agentPort == 0) {
        uint16_t port = 0;
        if (!IPC_retrieve_dynamic_port(host, conn->managerPort, conn->program, conn->agentName, conn->parameters,
                                       conn->extraText, &port, kManagerTimeout)) {
            takeKeptError(conn);
            return 0;
        }
        conn->agentPort = port;
    }
    // Bytes read ahead on an earlier connection are not this one's.
    conn->ahead.length = 0;
    conn->aheadStart = 0;
    char dest[300];
    // The destination joins host and port with a dot; for example host alpha and port 5000 give
    // alpha.5000, and a null host gives ".5000".
    snprintf(dest, sizeof dest, "%s.%hu", host, conn->agentPort);
    conn->openRetries = 0;
    // A nonzero result is a failed connect. The loop gives up when openRetries reaches 5, after
    // six attempts and five pauses, and a cancelled connect ends it at once.
    while (IPC_client_open(h, dest) != 0) {
        if (conn->openRetries >= kConnectAttempts - 1 || h->errorKind == IPC_ERR_CANCELLED)
            return 0;
        pause(kRetryPause);
        ++conn->openRetries;
    }
    conn->ok = 1;
    conn->openRetries = 0;
    return 1;
}

int pack_msg(IPCLONG_CONN* conn, const void* message, int32_t length)
{
    IPC_HANDLE* h = &conn->connection;
    // The message plus the 5-byte header must fit in the largest frame the transport carries; a
    // negative length is refused the same way.
    if (length < 0 || length > IPC_MAX_FRAME_LENGTH - IPCLONG_HEADER_LENGTH) {
        snprintf(h->errorText, sizeof h->errorText, "Message of %ld bytes cannot be sent", long(length));
        h->errorKind = IPC_ERR_SOCKET;
        return 0;
    }
    conn->sent.messages += 1;
    conn->sent.payloadBytes += length;

    // A plain frame is a 4-byte length followed by the message, and wireBytes counts the message
    // without the prefix; message views sendBuffer until the next pack.
    if (!conn->compress) {
        DYNBUF* b = &conn->sendBuffer;
        b->length = 0;
        if (DYNBUF_appendInt32(b, length, 1) < 0 || DYNBUF_append(b, message, length) < 0) {
            snprintf(h->errorText, sizeof h->errorText, "No room for a message of %ld bytes", long(length));
            h->errorKind = IPC_ERR_SOCKET;
            return 0;
        }
        conn->sent.wireBytes += length;
        DYNBUF_point(&conn->message, b->data, b->length);
        return 1;
    }

    // In a compressed frame, bytes 0 to 8 hold the frame length, flag and message length; they are
    // written only after deflate has put its output from offset 9.
    DYNBUF* b = &conn->deflateBuffer;
    if (!DYNBUF_reserve(b, length + 4)) {
        snprintf(h->errorText, sizeof h->errorText, "No room for a message of %ld bytes", long(length));
        h->errorKind = IPC_ERR_SOCKET;
        return 0;
    }
    int32_t produced = 0;
    if (!COMPUTL_pack(&conn->compression, message, length, b->data + 9, &produced, b->capacity - 9)) {
        post1109(length, conn->compression.errorText);
        // Nothing is sent for a message that could not be compressed.
        setFirstLine(h, conn->compression.errorText);
        h->errorKind = IPC_ERR_SOCKET;
        b->length = 0;
        return 0;
    }
    conn->sent.wireBytes += produced;
    // Example: 1000 bytes deflating to 300 give a frame length field of 305 and a frame of 309
    // bytes, and wireBytes grows by 300.
    IPCLONG_putCompressedHead(b->data, produced, length);
    b->length = produced + 9;
    DYNBUF_point(&conn->message, b->data, b->length);
    return 1;
}

// Appends at out's current length, so several frames can be collected in one buffer; a failure
// leaves out->length where it was.
int IPCLONG_packAppendOn(COMPUTL_CTX* compression, int32_t compress, const void* message, int32_t length, DYNBUF* out,
                         int64_t* wireBytes, char* errorText, size_t errorRoom)
{
    if (length < 0 || length > IPC_MAX_FRAME_LENGTH - IPCLONG_HEADER_LENGTH) {
        snprintf(errorText, errorRoom, "Message of %ld bytes cannot be sent", long(length));
        return 0;
    }
    const int32_t at = out->length;
    if (!compress) {
        if (DYNBUF_appendInt32(out, length, 1) < 0 || DYNBUF_append(out, message, length) < 0) {
            out->length = at;
            snprintf(errorText, errorRoom, "No room for a message of %ld bytes", long(length));
            return 0;
        }
        *wireBytes = length;
        return 1;
    }
    // The room pack_msg gives a message: its length and the buffer's reserve.
    const int32_t room = length + 4 + kCompressReserve;
    // Example: with 100 bytes already in out and a 1000-byte message, room is 3004, out is
    // reserved to 3113 bytes, and deflate writes from offset 109 with 2995 bytes of room. The
    // 64-bit sum keeps a huge offset from wrapping.
    if (int64_t(at) + 9 + room >= INT32_MAX || !DYNBUF_reserve(out, at + 9 + room)) {
        snprintf(errorText, errorRoom, "No room for a message of %ld bytes", long(length));
        return 0;
    }
    int32_t produced = 0;
    if (!COMPUTL_pack(compression, message, length, out->data + at + 9, &produced, room - 9)) {
        post1109(length, compression->errorText);
        snprintf(errorText, errorRoom, "%s", compression->errorText);
        // The first line only, as the connection's error text keeps it.
        errorText[strcspn(errorText, "\n")] = '\0';
        return 0;
    }
    IPCLONG_putCompressedHead(out->data + at, produced, length);
    out->length = at + 9 + produced;
    *wireBytes = produced;
    return 1;
}

int IPCLONG_packAppend(IPCLONG_CONN* conn, const void* message, int32_t length, DYNBUF* out, char* errorText,
                       size_t errorRoom)
{
    int64_t wire = 0;
    if (!IPCLONG_packAppendOn(&conn->compression, conn->compress, message, length, out, &wire, errorText, errorRoom))
        return 0;
    IPCLONG_countPacked(conn, 1, length, wire);
    return 1;
}

void IPCLONG_countPacked(IPCLONG_CONN* conn, int32_t messages, int64_t payloadBytes, int64_t wireBytes)
{
    conn->sent.messages += messages;
    conn->sent.payloadBytes += payloadBytes;
    conn->sent.wireBytes += wireBytes;
}

int IPCLONG_write(IPCLONG_CONN* conn, const void* message, int32_t length)
{
    IPC_HANDLE* h = &conn->connection;
    // Earlier errors are cleared so that the checks after the transfer see only this write's
    // outcome.
    IPC_init_err(h);
    conn->ok = 0;
    if (!pack_msg(conn, message, length))
        return 0;
    // The outcome is read from the handle: an error kind or a cleared connected flag means the
    // write failed.
    IPC_write_TCP(h, conn->message.data, conn->message.length);
    if (h->errorKind != IPC_ERR_NONE || !h->connected)
        return terminated(conn);
    conn->ok = 1;
    return 1;
}

int IPCLONG_writeFrame(IPCLONG_CONN* conn, const void* frame, int32_t length, int32_t messageLength)
{
    IPC_HANDLE* h = &conn->connection;
    IPC_init_err(h);
    conn->ok = 0;
    // length includes the 4-byte prefix, so 4 is the smallest frame, one with an empty payload.
    if (length < 4 || length > IPC_MAX_FRAME_LENGTH + 4) {
        snprintf(h->errorText, sizeof h->errorText, "Frame of %ld bytes cannot be sent", long(length));
        h->errorKind = IPC_ERR_SOCKET;
        return 0;
    }
    conn->sent.messages += 1;
    conn->sent.payloadBytes += messageLength;
    // wireBytes leaves out the prefix and, when compressing, the 5-byte header, to match pack_msg;
    // a 309-byte compressed frame adds 300.
    conn->sent.wireBytes += length - 4 - (conn->compress ? IPCLONG_HEADER_LENGTH : 0);
    IPC_write_TCP(h, static_cast<const char*>(frame), length);
    if (h->errorKind != IPC_ERR_NONE || !h->connected)
        return terminated(conn);
    conn->ok = 1;
    return 1;
}

int unpack_msg(IPCLONG_CONN* conn)
{
    // The receive buffer holds one frame's payload without its length prefix, and the view set
    // here is what callers read as the message.
    DYNBUF* rb = &conn->connection.receiveBuffer;
    int32_t count = rb->length;
    if (!conn->compress) {
        DYNBUF_point(&conn->message, rb->data, count);
        return 1;
    }
    // On a compressing connection byte 0 is the flag and bytes 1 to 4 are the message length, so a
    // shorter frame cannot hold them.
    if (count < IPCLONG_HEADER_LENGTH)
        return protocolError(conn, "Frame of %ld bytes is shorter than its header", count);
    unsigned char flag = static_cast<unsigned char>(rb->data[0]);
    int32_t inner = DYNBUF_getInt32(rb->data + 1, 1);
    if (flag == IPCLONG_COMPRESSED_FLAG) {
        // Deflate expands at most about 1032:1, and each message stands alone
        // after its full flush: a larger claim cannot be true.
        int64_t possible = int64_t(count - IPCLONG_HEADER_LENGTH) * kMaxDeflateRatio + 64;
        // Example: a 105-byte frame carries 100 compressed bytes, so a stated length above 100 *
        // 1032 + 64 = 103264 is refused before any memory is reserved.
        if (inner < 0 || inner > IPC_MAX_FRAME_LENGTH || inner > possible)
            return protocolError(conn, "Compressed message length %ld out of range", inner);
        DYNBUF* ib = &conn->inflateBuffer;
        ib->length = 0;
        if (!DYNBUF_reserve(ib, inner))
            return protocolError(conn, "No room for a message of %ld bytes", inner);
        int32_t produced = 0;
        int32_t compressedLength = count - IPCLONG_HEADER_LENGTH;
        // The room is exactly the stated length: a message that inflates to
        // more fails inside the unpack instead of filling the buffer.
        if (!COMPUTL_unpack(&conn->compression, rb->data + IPCLONG_HEADER_LENGTH, compressedLength, ib->data, &produced,
                            inner)) {
            // The message is posted only once per init, while each failure still drops the
            // connection.
            if (!conn->unpackFailurePosted) {
                conn->unpackFailurePosted = 1;
                post1108(compressedLength, conn->compression.errorText);
            }
            DYNBUF_point(&conn->message, ib->data, 0);
            return dropConnection(conn, conn->compression.errorText);
        }
        // Fewer bytes than stated also break the frame; for example, a 500-byte claim inflating to
        // 480 drops the connection.
        if (produced != inner) {
            DYNBUF_point(&conn->message, ib->data, 0);
            char text[100];
            snprintf(text, sizeof text, "Compressed message of %ld bytes inflated to %ld", long(inner), long(produced));
            return dropConnection(conn, text);
        }
        ib->length = produced;
        DYNBUF_point(&conn->message, ib->data, produced);
        return 1;
    }
    // Any flag other than the compressed one means stored. The message length must fit in the
    // frame, and bytes past it are not part of the message.
    if (inner < 0 || inner > count - IPCLONG_HEADER_LENGTH)
        return protocolError(conn, "Message length %ld exceeds its frame", inner);
    DYNBUF_point(&conn->message, rb->data + IPCLONG_HEADER_LENGTH, inner);
    return 1;
}

int IPCLONG_read(IPCLONG_CONN* conn, int32_t timeout)
{
    IPC_HANDLE* h = &conn->connection;
    conn->ok = 0;
    IPC_init_err(h);
    int32_t count = 0;
    // The read-ahead path is taken only when it was both requested and allocated by init.
    if (conn->readAhead && conn->ahead.data)
        IPC_read_TCP_ahead(h, &conn->ahead, &conn->aheadStart, &count, timeout);
    else
        IPC_read_TCP(h, nullptr, 0, &count, timeout);
    if (h->errorKind != IPC_ERR_NONE || !h->connected)
        return terminated(conn);
    // A frame is counted before unpacking, so a frame that then breaks the protocol still adds its
    // wire bytes but no payload.
    conn->received.messages += 1;
    conn->received.wireBytes += count;
    if (!unpack_msg(conn))
        return 0;
    conn->received.payloadBytes += conn->message.length;
    conn->ok = 1;
    return 1;
}

// Only the transport handle closes; buffers and streams stay for another open, and IPCLONG_release
// frees them.
int IPCLONG_close(IPCLONG_CONN* conn)
{
    IPC_close_handle(&conn->connection);
    return 1;
}

void IPCLONG_release(IPCLONG_CONN* conn)
{
    IPCLONG_close(conn);
    // Each stream is ended, freed and set to null, so a second release finds nothing to free
    // there.
    COMPUTL_CTX& z = conn->compression;
    if (z.compress) {
        ZSTREAM_compressEnd(z.compress);
        ZSTREAM_free(z.compress);
        z.compress = nullptr;
    }
    if (z.decompress) {
        ZSTREAM_decompressEnd(z.decompress);
        ZSTREAM_free(z.decompress);
        z.decompress = nullptr;
    }
    DYNBUF_free(&conn->inflateBuffer, 0);
    DYNBUF_free(&conn->deflateBuffer, 0);
    DYNBUF_free(&conn->sendBuffer, 0);
    if (conn->ahead.data)
        DYNBUF_free(&conn->ahead, 0);
    conn->aheadStart = 0;
    DYNBUF_free(&conn->connection.receiveBuffer, 0);
    free(conn->wholeErrorText);
    conn->wholeErrorText = nullptr;
}

const char* IPCLONG_errorText(const IPCLONG_CONN* conn)
{
    // Example: a refusal of 250 characters leaves its first 99 in the field, and the whole text
    // starts with them and is returned. Once a later failure writes its own text, the prefix no
    // longer matches and the field is returned.
    const char* field = conn->connection.errorText;
    const char* whole = conn->wholeErrorText;
    // Only while the field still holds the start of that text: a later
    // failure wrote its own text into the field.
    if (whole && field[0] && strncmp(whole, field, strlen(field)) == 0)
        return whole;
    return field;
}

void IPCLONG_putCompressedHead(void* frame, int32_t compressedLength, int32_t messageLength)
{
    char* p = static_cast<char*>(frame);
    // The frame length covers the 5-byte header and the deflate bytes but not the 4-byte prefix;
    // the head fills bytes 0 to 8.
    DYNBUF_putInt32(p, compressedLength + IPCLONG_HEADER_LENGTH, 1);
    p[4] = char(IPCLONG_COMPRESSED_FLAG);
    DYNBUF_putInt32(p + 5, messageLength, 1);
}

void IPCLONG_putStoredHead(void* frame, int32_t messageLength)
{
    char* p = static_cast<char*>(frame);
    // Same layout as the compressed head; the caller places the message itself from offset 9.
    DYNBUF_putInt32(p, messageLength + IPCLONG_HEADER_LENGTH, 1);
    p[4] = char(IPCLONG_STORED_FLAG);
    DYNBUF_putInt32(p + 5, messageLength, 1);
}

int IPCLONG_serverOpen(IPCLONG_CONN* conn)
{
    conn->ok = 0;
    IPC_DYNAMIC_PORT_LIST empty;
    memset(&empty, 0, sizeof empty);
    if (IPC_server_open(&conn->connection, &empty) != 0)
        return 0;
    conn->ok = 1;
    return 1;
}

// ---- messages ----

namespace {

const char kVersion[] = "ipclong.cpp 1.0";
const char kComponent[] = "qvnet.ipclong";

CMessage* qvRaiseMessage1108(CSourceContext* source, int32_t compressedLength, const char* text, int mode)
{
    return qvRaiseMessage(source, 1108, mode, compressedLength, text);
}

CMessage* qvRaiseMessage1109(CSourceContext* source, int32_t length, const char* text, int mode)
{
    return qvRaiseMessage(source, 1109, mode, length, text);
}

// Each post names the function the message reports for: 1108 comes from unpack_msg and 1109 from
// pack_msg.
void post1108(int32_t compressedLength, const char* text)
{
    qvRaiseMessage1108(QV_SOURCE_CONTEXT(kComponent, kVersion, "unpack_msg"), compressedLength, text, QV_MSG_POST);
}

void post1109(int32_t length, const char* text)
{
    qvRaiseMessage1109(QV_SOURCE_CONTEXT(kComponent, kVersion, "pack_msg"), length, text, QV_MSG_POST);
}

// The agent start failed with a message kept in the error context: the
// connection takes its code and text, and the kept messages are cleared.
void takeKeptError(IPCLONG_CONN* conn)
{
    IPC_HANDLE* h = &conn->connection;
    // Both fields are cleared first, so without an error context the connection carries an empty
    // text and no code.
    h->socketErrorCode = 0;
    h->errorText[0] = '\0';
    CErrorContext* ec = CErrorContext::GetErrorContext();
    if (!ec)
        return;
    if (CContextItem* item = ec->FindItem(ErrOSErrorCode))
        h->socketErrorCode = IPC_wsaFromErrno(int(item->GetUInt32()));
    if (const char* text = ec->GetMessageText(-1)) {
        snprintf(h->errorText, sizeof h->errorText, "%s", text);
        // The field holds what fits; a manager's refusal that names the
        // agent's reason is often longer, and the whole of it is kept beside.
        if (strlen(text) >= sizeof h->errorText)
            conn->wholeErrorText = strdup(text);
    }
    ec->ClearMessages();
}

// Sleeps in short steps; a cancel of the calling thread ends the pause.
void pause(int32_t hundredths)
{
    // Each slice is IPC_WAIT_SLICE_MS / 10 hundredths and the last is the remainder; the cancel
    // check before each slice ends the pause within one slice.
    const int32_t step = IPC_WAIT_SLICE_MS / 10;
    for (int32_t left = hundredths; left > 0 && !rwCancellationPending(); left -= step)
        qvSleep(left < step ? left : step);
}

} // namespace
