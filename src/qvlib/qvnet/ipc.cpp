// TCP/UDP transport (component "qvnet.ipc").
#include "qvlib/qvnet/ipc.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <ctime>
#include <unistd.h>

#include "qvlib/qvapp/pcsutl.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvnet/wsacodes.h"
#include "qvlib/qvstd/timecnv.h"
#include "qvlib/qvstd/ptrace.h"
#include "platform/kit/RWCancellation.h"

namespace {

// Messages of the START exchange, kept in the error context (end of file).
void keepMessage1104(const char* function, int line, const char* agent);
// The reply's first field and what follows its first TAB are passed as they were read, for a START
// reply that does not begin with OK.
void keepMessage1105(const char* function, int line, const char* agent, const char* first, const char* rest);
// The code is a socket error code, or 0 when the text alone explains the refusal.
void keepMessage1106(const char* function, int line, const char* agent, int32_t code, const char* text);
void keepMessage1107(const char* function, int line, int32_t code, const char* text);

// Given to the caller as the read's data in 2-byte mode when a frame announces a negative length;
// copied without its terminator and cut to the caller's capacity.
const char kProtocolError[] = "ERROR\tProtocol Error";
// A large frame's first reservation is at least 1048576 bytes, capped at the frame length; when
// each reservation grants what it asks, a 3 MiB frame is read in steps of 1, 2 and 3 MiB.
const int64_t kFirstFrameRoom = 1024 * 1024;

// Records a failure that is not a socket error; operation and socketErrorCode keep their earlier
// values, and the text is cut to the size of errorText.
void setError(IPC_HANDLE* h, int kind, const char* text)
{
    h->errorKind = kind;
    snprintf(h->errorText, sizeof h->errorText, "%s", text);
}

// Records a socket-level failure with an explicit socket error code.
void setSocketError(IPC_HANDLE* h, int operation, int code, const char* text)
{
    h->errorKind = IPC_ERR_SOCKET;
    h->operation = operation;
    h->socketErrorCode = code;
    snprintf(h->errorText, sizeof h->errorText, "%s", text);
}

// Descriptor 0 counts as no socket, matching keepOffStdin and zeroed records; negative values,
// such as the -1 that IPC_closesocket leaves, do too.
bool validSocket(int s)
{
    return s > 0;
}

// A socket never takes descriptor 0: a zeroed record reads socket 0 as "none".
int keepOffStdin(int s)
{
    // Only descriptor 0 is moved; every other descriptor is returned unchanged.
    if (s != 0)
        return s;
    // The duplicate takes the lowest free descriptor from 3 up, with close-on-exec; errno is saved
    // across close so that a failed duplicate (-1) still reports its own cause to the caller.
    int moved = fcntl(s, F_DUPFD_CLOEXEC, 3);
    int saved = errno;
    close(s);
    errno = saved;
    return moved;
}

void setStreamOptions(int s)
{
    // No delay batching, so that short frames leave at once; keepalive, so that a silent dead peer
    // is eventually reported. Failures of either option are ignored.
    int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
}

// Monotonic microseconds, for time-outs.
int64_t nowMicros()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Example: tv_sec 5 and tv_nsec 250000000 give 5250000 microseconds.
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The three values cannot be mistaken for what recv returns (a count, 0 or -1), so they pass
// through recvSome and recvAll unchanged.
const int64_t kNoDeadline = -1;
const ssize_t kTimedOut = -2;
const ssize_t kAbandoned = -3;

// Waits until the socket is ready for events, in slices so that a pending
// cancellation of the calling thread is seen: 1 ready, 0 the deadline passed
// (microseconds on the monotonic clock, kNoDeadline for none), -1 the poll
// failed, kAbandoned when the thread was asked to cancel.
int waitReady(int s, short events, int64_t deadline)
{
    for (;;) {
        if (rwCancellationPending())
            return int(kAbandoned);
        // The slice is the longest single poll, so a cancellation is noticed at most one slice
        // late.
        int slice = IPC_WAIT_SLICE_MS;
        if (deadline != kNoDeadline) {
            int64_t left = deadline - nowMicros();
            if (left < 0)
                left = 0;
            // A deadline nearer than a slice shortens the poll, rounded up: 1500 microseconds left
            // gives a 2 ms poll, while 0 left gives a 0 ms poll that returns at once.
            if (left / 1000 < slice)
                slice = int((left + 999) / 1000);
        }
        pollfd p{s, events, 0};
        int ready = poll(&p, 1, slice);
        // Cancellation is checked again at the top of the loop before the poll is repeated.
        if (ready < 0 && errno == EINTR)
            continue;
        // Any event, hang-up and error conditions included, counts as ready; the following receive
        // or send reports the actual condition.
        if (ready != 0)
            return ready > 0 ? 1 : -1;
        // A slice that ended before the deadline loops back to check cancellation and poll again.
        if (deadline != kNoDeadline && nowMicros() >= deadline)
            return 0;
    }
}

// One receive, an interrupted call repeated: >0 bytes, 0 peer closed, -1
// failed, kTimedOut when nothing came before the deadline, kAbandoned when
// the thread was asked to cancel. Bytes that are already there are taken
// without a poll; only an empty socket is waited for.
ssize_t recvSome(int s, void* buf, size_t n, int64_t deadline)
{
    for (;;) {
        // MSG_DONTWAIT keeps a socket that already holds bytes from ever reaching the poll; after
        // a ready poll the loop comes back here to take them.
        ssize_t r = recv(s, buf, n, MSG_DONTWAIT);
        if (r >= 0)
            return r;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return r;
        int ready = waitReady(s, POLLIN, deadline);
        if (ready == 0)
            return kTimedOut;
        if (ready == int(kAbandoned))
            return kAbandoned;
        // Without a usable poll there is neither a deadline nor a cancellation check: the blocking
        // receive waits as long as the peer makes it.
        if (ready < 0) {
            // The poll itself failed: the receive waits as it would without a deadline.
            do
                r = recv(s, buf, n, 0);
            while (r < 0 && errno == EINTR);
            return r;
        }
    }
}

// The peer closed: the read ends without an error.
int peerClosed(IPC_HANDLE* h, int32_t* count)
{
    *count = 0;
    // Returns 0, as a successful read does; the caller tells a closed peer from data by the count
    // of 0 and connected being 0.
    h->connected = 0;
    IPC_closesocket(&h->dataSocket);
    return 0;
}

// A receive failed: the error is recorded and the read fails.
int receiveFailed(IPC_HANDLE* h, int32_t* count)
{
    // IPC_geterror reads errno, so it must run before any other call that could change it.
    IPC_geterror(h, IPC_OP_RECV);
    *count = 0;
    // Only a would-block code leaves the connection open; any other receive failure closes it.
    if (h->socketErrorCode != WSAEWOULDBLOCK) {
        h->connected = 0;
        IPC_closesocket(&h->dataSocket);
    }
    return h->errorKind;
}

// The frame did not complete before the read's deadline: what arrived of it
// cannot be matched with what follows, so the connection is closed.
int frameTimedOut(IPC_HANDLE* h, int32_t* count)
{
    *count = 0;
    // Returns the time-out kind, and the handle's text says the same.
    setError(h, IPC_ERR_TIMEOUT, "Timeout waiting for message");
    h->connected = 0;
    IPC_closesocket(&h->dataSocket);
    return IPC_ERR_TIMEOUT;
}

// The thread was asked to cancel while it waited for the peer: what arrived
// of a frame cannot be matched with what follows, so the connection is closed.
int waitAbandoned(IPC_HANDLE* h, int32_t* count)
{
    // count is null when a send is abandoned, since sendAll has no count to clear.
    if (count)
        *count = 0;
    setError(h, IPC_ERR_CANCELLED, "Cancelled while waiting for the peer");
    h->connected = 0;
    IPC_closesocket(&h->dataSocket);
    return IPC_ERR_CANCELLED;
}

// Reads exactly n bytes: 1 done, 0 peer closed, -1 failed, kTimedOut, kAbandoned.
int recvAll(int s, char* buf, int32_t n, int64_t deadline)
{
    // A short receive is continued from where it stopped; every sentinel from recvSome is passed
    // back as it came.
    int32_t got = 0;
    while (got < n) {
        ssize_t r = recvSome(s, buf + got, size_t(n - got), deadline);
        if (r <= 0)
            return int(r);
        got += int32_t(r);
    }
    return 1;
}

int sendAll(IPC_HANDLE* h, const char* data, int32_t length)
{
    // 0 when every byte went out, 1 otherwise with the failure recorded in the handle.
    int32_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a signal;
        // MSG_DONTWAIT sends a full buffer to the cancellable wait below.
        ssize_t r = send(h->dataSocket, data + sent, size_t(length - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A peer that does not read holds the sender only until a cancel.
            int ready = waitReady(h->dataSocket, POLLOUT, kNoDeadline);
            if (ready == int(kAbandoned)) {
                // A cancel closes the connection, since part of a frame may already have been
                // sent.
                waitAbandoned(h, nullptr);
                return 1;
            }
            // A send that wrote nothing, or a wait that failed, falls through and is recorded from
            // errno as a send error.
            if (ready > 0)
                continue;
        }
        if (r <= 0) {
            IPC_geterror(h, IPC_OP_SEND);
            return 1;
        }
        sent += int32_t(r);
    }
    return 0;
}

// One datagram per call: the whole length goes in a single sendto and is never split.
int sendToAll(IPC_HANDLE* h, const char* data, int32_t length, const sockaddr_in* to)
{
    for (;;) {
        ssize_t r = sendto(h->dataSocket, data, size_t(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(to),
                           sizeof *to);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            IPC_geterror(h, IPC_OP_SENDTO);
            return h->errorKind;
        }
        return 0;
    }
}

// Resolves a host to an IPv4 address; false when it cannot.
bool resolveHost(const char* host, in_addr* out)
{
    // A text that starts with a digit, holds a dot and parses as dotted IPv4 skips name lookup;
    // any other text, including a name that merely starts with a digit, goes to getaddrinfo.
    if (host[0] >= '0' && host[0] <= '9' && strchr(host, '.') && inet_pton(AF_INET, host, out) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res)
        return false;
    *out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return true;
}

// Binds a fresh socket of the kind to the wildcard address and port:
// 0 on success, else the socket error code of the bind.
int tryBind(int kind, uint16_t port, int* keep)
{
    // IPC_get_socket keeps the socket off descriptor 0, as for every socket of this file.
    int s = IPC_get_socket(kind);
    if (s < 0)
        return IPC_wsaFromErrno(errno);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        int code = IPC_wsaFromErrno(errno);
        close(s);
        // A bind failure whose errno maps to 0 is still reported as WSAEADDRINUSE, so it is never
        // read as success.
        return code ? code : WSAEADDRINUSE;
    }
    // With no place to keep the socket the bind is only a probe: the socket is closed and the port
    // released again.
    if (keep)
        *keep = s;
    else
        close(s);
    return 0;
}

// Fields of the START request are refused when they hold a TAB or a control
// character; the extra text is made of TAB-ended fields and may hold TABs.
bool cleanField(const char* s, bool tabsAllowed)
{
    // A null field counts as clean.
    for (; s && *s; ++s) {
        unsigned char c = static_cast<unsigned char>(*s);
        // TAB is accepted only where tabsAllowed is set; other control characters, DEL included,
        // never pass.
        if (c == '\t' && tabsAllowed)
            continue;
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

// Sockets need no process-wide setup here, so this does nothing.
void IPC_init_sockets()
{ }

// Clears the error kind, code and text; operation is left as it was.
int IPC_init_err(IPC_HANDLE* h)
{
    h->errorKind = IPC_ERR_NONE;
    h->socketErrorCode = 0;
    h->errorText[0] = '\0';
    return 0;
}

// Maps errno to a Windows-socket style code and builds the text from it; the return is always 1,
// so callers use it directly as their failure result.
int IPC_geterror(IPC_HANDLE* h, int operation)
{
    int code = IPC_wsaFromErrno(errno);
    h->errorKind = IPC_ERR_SOCKET;
    h->operation = operation;
    h->socketErrorCode = code;
    const char* text = nullptr;
    switch (code) {
    case WSAECONNREFUSED:
        text = "TCP/IP error: Connection refused";
        break;
    case WSAECONNRESET:
        text = "TCP/IP error: Connection reset";
        break;
    case WSAEADDRINUSE:
    // Both codes share one text, so an address that is not available also reads as "in use".
    case WSAEADDRNOTAVAIL:
        text = "TCP/IP error: Address already in use";
        break;
    case WSAENETDOWN:
        text = "TCP/IP error: Network down";
        break;
    case WSAECONNABORTED:
        text = "TCP/IP error: Connection aborted";
        break;
    default:
        break;
    }
    if (text)
        snprintf(h->errorText, sizeof h->errorText, "%s", text);
    else
        snprintf(h->errorText, sizeof h->errorText, "WSA TCP/IP error %ld occurred", long(code));
    return 1;
}

int IPC_closesocket(int* sock)
{
    // shutdown ends the connection for the peer even where another descriptor still refers to the
    // socket; close alone would not.
    if (validSocket(*sock)) {
        shutdown(*sock, SHUT_RDWR);
        close(*sock);
    }
    *sock = -1;
    return 1;
}

int IPC_close_handle(IPC_HANDLE* h)
{
    // Errors are cleared first, so the handle never reports a failure from before the close.
    IPC_init_err(h);
    IPC_closesocket(&h->dataSocket);
    IPC_closesocket(&h->listenSocket);
    h->connected = 0;
    return 0;
}

int IPC_close_last_connect(IPC_HANDLE* h)
{
    IPC_init_err(h);
    h->connected = 0;
    // A UDP handle keeps its socket, since one socket serves all of its peers.
    if (h->protocol == IPC_PROTOCOL_TCP)
        IPC_closesocket(&h->dataSocket);
    return 0;
}

int IPC_get_socket(int kind)
{
    // Any kind other than TCP gives a datagram socket.
    int type = kind == IPC_PROTOCOL_TCP ? SOCK_STREAM : SOCK_DGRAM;
    // SOCK_CLOEXEC keeps the socket out of programs started by exec.
    int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    return s < 0 ? -1 : keepOffStdin(s);
}

int IPC_bind_socket(IPC_HANDLE* h)
{
    // TCP binds the listening socket, UDP the socket it sends and receives on.
    int s = h->protocol == IPC_PROTOCOL_TCP ? h->listenSocket : h->dataSocket;
    if (bind(s, reinterpret_cast<sockaddr*>(&h->address), sizeof h->address) != 0) {
        IPC_geterror(h, IPC_OP_BIND);
        return 1;
    }
    return 0;
}

namespace {

// Connects without blocking, so that a host that never answers holds the
// caller only until a cancel: 0 connected, -1 failed (errno set), kAbandoned.
int connectSliced(int s, const sockaddr_in* address)
{
    const int flags = fcntl(s, F_GETFL);
    // The flags read here are restored after a successful connect, so the socket blocks again as
    // before.
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0)
        return -1;
    int r;
    do
        r = connect(s, reinterpret_cast<const sockaddr*>(address), sizeof *address);
    while (r != 0 && errno == EINTR);
    // A non-blocking connect that is still in progress ends when the socket becomes writable;
    // SO_ERROR then tells success from failure.
    if (r != 0 && errno == EINPROGRESS) {
        int ready = waitReady(s, POLLOUT, kNoDeadline);
        if (ready == int(kAbandoned))
            return ready;
        int error = 0;
        socklen_t length = sizeof error;
        if (ready < 0 || getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return -1;
        r = error == 0 ? 0 : -1;
        // errno takes the connect's own error so that the caller's IPC_geterror reports why it
        // failed.
        errno = error;
    }
    if (r != 0)
        return -1;
    // Restoring the flags must not change errno for the caller.
    const int saved = errno;
    fcntl(s, F_SETFL, flags);
    errno = saved;
    return 0;
}

} // namespace

int IPC_client_open(IPC_HANDLE* h, const char* destination)
{
    IPC_init_err(h);
    // A record opened again must not leak the socket it still holds.
    if (h->client)
        IPC_closesocket(&h->dataSocket);
    h->dataSocket = -1;
    h->listenSocket = -1;
    h->connected = 0;

    char dest[200];
    // A destination longer than 199 characters is cut before it is split.
    snprintf(dest, sizeof dest, "%s", destination ? destination : "");
    char* dot = strrchr(dest, '.');
    if (!dot) {
        setError(h, IPC_ERR_DEST, "Dest parameter did not have period");
        return IPC_ERR_DEST;
    }
    *dot = '\0';
    const char* portText = dot + 1;
    char* end = nullptr;
    errno = 0;
    long port = strtol(portText, &end, 10);
    // The whole text after the dot must be a decimal number from 1 to 65535; "7840x" or "0" is
    // refused.
    if (end == portText || *end != '\0' || errno || port <= 0 || port > 65535) {
        setError(h, IPC_ERR_DEST, "Invalid port parameter");
        return IPC_ERR_DEST;
    }
    in_addr addr{};
    if (!resolveHost(dest, &addr)) {
        setError(h, IPC_ERR_DEST, "Could not establish host TCP/IP address");
        return IPC_ERR_DEST;
    }

    int s = IPC_get_socket(h->protocol);
    if (s < 0) {
        IPC_geterror(h, IPC_OP_CONNECT);
        return IPC_ERR_SOCKET;
    }
    memset(&h->address, 0, sizeof h->address);
    h->address.sin_family = AF_INET;
    h->address.sin_port = htons(uint16_t(port));
    h->address.sin_addr = addr;
    h->dataSocket = s;

    // A UDP handle makes no connect and stays with connected 0; its address is used by each send.
    if (h->protocol == IPC_PROTOCOL_TCP) {
        int r = connectSliced(s, &h->address);
        if (r == int(kAbandoned)) {
            setError(h, IPC_ERR_CANCELLED, "Cancelled while connecting");
            IPC_closesocket(&h->dataSocket);
            return IPC_ERR_CANCELLED;
        }
        if (r != 0) {
            IPC_geterror(h, IPC_OP_CONNECT);
            IPC_closesocket(&h->dataSocket);
            return IPC_ERR_SOCKET;
        }
        h->connected = 1;
        setStreamOptions(s);
    }
    // client is set only on success, so a later open knows whether dataSocket is its own.
    h->client = 1;
    return 0;
}

int IPC_wait_sock_event(IPC_HANDLE* h, int sock, int32_t timeout)
{
    // validSocket refuses descriptor 0 as well as negative values.
    if (!validSocket(sock)) {
        setError(h, IPC_ERR_DEST, "socket cannot be negative");
        return -1;
    }
    // poll instead of select: a descriptor above FD_SETSIZE must still work.
    // Without a time-out the wait still ends on a cancel.
    const int64_t deadline = timeout < 0 ? kNoDeadline : nowMicros() + int64_t(timeout) * 10000;
    int r = waitReady(sock, POLLIN, deadline);
    if (r == int(kAbandoned)) {
        // Unlike the read helpers, this leaves the socket open; callers that must close it do so
        // themselves.
        setError(h, IPC_ERR_CANCELLED, "Cancelled while waiting for the peer");
        return IPC_ERR_CANCELLED;
    }
    if (r < 0) {
        IPC_geterror(h, IPC_OP_SELECT);
        // Returns 1 for a failed poll; 0 means readable and the other results are error kinds.
        return 1;
    }
    if (r > 0)
        return 0;
    setError(h, IPC_ERR_TIMEOUT, "Timeout waiting for message");
    return IPC_ERR_TIMEOUT;
}

namespace {

// Ends a frame read whose receive answered r (kTimedOut, kAbandoned, 0 or
// below 0) as IPC_read_TCP ends it.
int frameReadFailed(IPC_HANDLE* h, int32_t* count, ssize_t r)
{
    // kTimedOut and kAbandoned close the connection, 0 is the peer's close, and below 0 is a
    // receive failure.
    if (r == kTimedOut)
        return frameTimedOut(h, count);
    if (r == kAbandoned)
        return waitAbandoned(h, count);
    if (r == 0)
        return peerClosed(h, count);
    return receiveFailed(h, count);
}

// Refuses a frame of n bytes (too long to be valid, or no room for it): the
// connection is closed, since the stream can no longer be read in step.
int refuseFrame(IPC_HANDLE* h, int32_t n, int code, const char* before, const char* after)
{
    // The text is cut to 99 characters.
    char text[100];
    snprintf(text, sizeof text, "%s%ld%s", before, long(n), after);
    setSocketError(h, IPC_OP_RECV, code, text);
    // Closed because the stream's position inside the refused frame is lost.
    h->connected = 0;
    IPC_closesocket(&h->dataSocket);
    return h->errorKind;
}

int invalidFrameLength(IPC_HANDLE* h, int32_t n)
{
    return refuseFrame(h, n, WSAEMSGSIZE, "Invalid frame length ", "");
}

int noRoomForFrame(IPC_HANDLE* h, int32_t n)
{
    return refuseFrame(h, n, WSAENOBUFS, "No room for a frame of ", " bytes");
}

// Reads the rest of an n-byte frame of which got bytes are already in the
// receive buffer. The buffer grows as the bytes arrive (at least doubling),
// so a peer that announces a large frame and sends little holds little memory.
int readFrameRest(IPC_HANDLE* h, int32_t got, int32_t n, int64_t deadline, int32_t* count)
{
    DYNBUF* rb = &h->receiveBuffer;
    while (got < n) {
        rb->length = got; // growth keeps what has arrived
        // Each step asks for twice the present capacity, at least kFirstFrameRoom, never more than
        // the frame.
        int64_t want = std::max<int64_t>(int64_t(rb->capacity) * 2, kFirstFrameRoom);
        if (want > n)
            want = n;
        if (!DYNBUF_reserve(rb, int32_t(want)))
            return noRoomForFrame(h, n);
        // The reservation may grant more than was asked, so no more than the frame's own bytes is
        // read.
        int32_t upTo = std::min<int32_t>(n, rb->capacity);
        // When capacity has not grown past what arrived, nothing is read and the loop asks for
        // more room.
        if (got < upTo) {
            int r = recvAll(h->dataSocket, rb->data + got, upTo - got, deadline);
            if (r <= 0)
                return frameReadFailed(h, count, r);
            got = upTo;
        }
    }
    // The receive buffer then holds exactly the frame, and count is its length.
    rb->length = n;
    *count = n;
    return 0;
}

// The unread bytes of the read-ahead move to its front.
void compactAhead(DYNBUF* ahead, int32_t* start)
{
    // Example: length 10 and start 6 move 4 bytes to the front, leaving length 4 and start 0.
    const int32_t have = ahead->length - *start;
    if (*start > 0 && have > 0)
        memmove(ahead->data, ahead->data + *start, size_t(have));
    ahead->length = have;
    *start = 0;
}

// Reads until the read-ahead holds at least need bytes from its start (need
// at most its capacity): 1, or what the failed receive answered.
ssize_t fillAhead(IPC_HANDLE* h, DYNBUF* ahead, int32_t* start, int32_t need, int64_t deadline)
{
    // Compaction happens only when the needed bytes would run past the end of the read-ahead.
    if (*start + need > ahead->capacity)
        compactAhead(ahead, start);
    while (ahead->length - *start < need) {
        // Each receive takes as much as fits, possibly bytes past the current frame; they stay in
        // the read-ahead for the next call.
        ssize_t r =
            recvSome(h->dataSocket, ahead->data + ahead->length, size_t(ahead->capacity - ahead->length), deadline);
        if (r <= 0)
            return r;
        ahead->length += int32_t(r);
    }
    return 1;
}

int readTCPAhead(IPC_HANDLE* h, DYNBUF* ahead, int32_t* start, int32_t* count, int32_t timeout)
{
    // One deadline covers the whole frame, as in IPC_read_TCP.
    const int64_t deadline = timeout < 0 ? kNoDeadline : nowMicros() + int64_t(timeout) * 10000;
    DYNBUF* rb = &h->receiveBuffer;
    rb->length = 0;
    // The read-ahead is used up, so it restarts empty at its front.
    if (*start >= ahead->length) {
        *start = 0;
        ahead->length = 0;
        // Nothing of the next frame is here yet: bytes that have arrived are
        // taken without a wait, and an empty socket is waited for within the
        // time-out, which then leaves the connection open.
        ssize_t r = -1;
        // Only with a time-out are bytes taken before the wait; a negative time-out always goes
        // straight to the wait.
        if (timeout >= 0 && h->dataSocket >= 0) {
            do
                r = recv(h->dataSocket, ahead->data, size_t(ahead->capacity), MSG_DONTWAIT);
            while (r < 0 && errno == EINTR);
            if (r == 0)
                return peerClosed(h, count);
            if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return receiveFailed(h, count);
        }
        if (r > 0) {
            ahead->length = int32_t(r);
        } else {
            int w = IPC_wait_sock_event(h, h->dataSocket, timeout);
            if (w == IPC_ERR_CANCELLED)
                return waitAbandoned(h, count);
            // A time-out here leaves the connection open, since no byte of a frame was consumed.
            if (w != 0)
                return h->errorKind;
        }
    }
    // Every frame begins with a 4-byte length.
    ssize_t r = fillAhead(h, ahead, start, 4, deadline);
    if (r <= 0)
        return frameReadFailed(h, count, r);
    const int32_t n = DYNBUF_getInt32(ahead->data + *start, 1);
    // A negative length or one above IPC_MAX_FRAME_LENGTH closes the connection.
    if (n < 0 || n > IPC_MAX_FRAME_LENGTH)
        return invalidFrameLength(h, n);
    *start += 4;
    // A frame that fits the read-ahead is gathered there whole and copied out to the receive
    // buffer.
    if (n <= ahead->capacity) {
        r = fillAhead(h, ahead, start, n, deadline);
        if (r <= 0)
            return frameReadFailed(h, count, r);
        // At least one byte is reserved, so an empty frame still leaves the receive buffer with
        // storage.
        if (!DYNBUF_reserve(rb, std::max<int32_t>(n, 1)))
            return noRoomForFrame(h, n);
        if (n > 0)
            memcpy(rb->data, ahead->data + *start, size_t(n));
        *start += n;
        rb->length = n;
        *count = n;
        return 0;
    }
    // A frame larger than the read-ahead: what has arrived of it moves to the
    // receive buffer and the rest is read there directly, so nothing past the
    // frame is taken from the socket.
    const int32_t got = ahead->length - *start;
    if (!DYNBUF_reserve(rb, std::max<int32_t>(got, 1)))
        return noRoomForFrame(h, n);
    if (got > 0)
        memcpy(rb->data, ahead->data + *start, size_t(got));
    *start = 0;
    ahead->length = 0;
    return readFrameRest(h, got, n, deadline, count);
}

} // namespace

// Reads one 4-byte-length frame into the handle's receive buffer, keeping bytes received past it
// in ahead, with start marking the first unread byte, for the next call.
int IPC_read_TCP_ahead(IPC_HANDLE* h, DYNBUF* ahead, int32_t* start, int32_t* count, int32_t timeout)
{
    *count = 0;
    // Server handles, other read modes, and a read-ahead without storage or too small for a length
    // use the plain read with no caller buffer.
    if (h->client == 0 || h->readMode != IPC_MODE_4BYTE || !ahead->data || ahead->capacity < 4)
        return IPC_read_TCP(h, nullptr, 0, count, timeout);
    int result = readTCPAhead(h, ahead, start, count, timeout);
    // A failed read leaves the stream out of step (the connection is then
    // closed) or found nothing: no byte of the read-ahead is taken later.
    if (result != 0 || !h->connected) {
        *start = 0;
        ahead->length = 0;
    }
    return result;
}

// A server handle without a connection first waits for and accepts one on its listening socket,
// then reads a frame of the handle's read mode from it.
int IPC_read_TCP(IPC_HANDLE* h, char* buffer, int32_t capacity, int32_t* count, int32_t timeout)
{
    *count = 0;

    if (h->client == 0 && h->connected == 0) {
        // The time-out covers the wait for a connection; the frame's own deadline is computed only
        // after the accept.
        int w = IPC_wait_sock_event(h, h->listenSocket, timeout);
        if (w != 0)
            return h->errorKind;
        socklen_t len = sizeof h->peerAddress;
        int s;
        do {
            s = accept4(h->listenSocket, reinterpret_cast<sockaddr*>(&h->peerAddress), &len, SOCK_CLOEXEC);
        } while (s < 0 && errno == EINTR);
        if (s < 0) {
            int err = errno;
            IPC_geterror(h, IPC_OP_ACCEPT);
            // Only these two accept errors give up the listening socket; other accept failures
            // leave it open.
            if (err == ECONNRESET || err == EINVAL) {
                IPC_closesocket(&h->listenSocket);
                h->connected = 0;
            }
            return 1;
        }
        // The accepted socket is moved off descriptor 0 like every other socket here.
        h->dataSocket = keepOffStdin(s);
        h->addressLength = int32_t(len);
        inet_ntop(AF_INET, &h->peerAddress.sin_addr, h->peerAddressText, sizeof h->peerAddressText);
        setStreamOptions(h->dataSocket);
        h->connected = 1;
    }

    // One deadline covers the whole frame: a peer that starts a frame and
    // goes silent cannot hold the reader past the caller's time-out.
    const int64_t deadline = timeout < 0 ? kNoDeadline : nowMicros() + int64_t(timeout) * 10000;
    // A frame that has already begun to arrive is read without the wait.
    unsigned char header[4];
    int32_t early = 0;
    // Up to 4 header bytes are taken without a wait; only the 4-byte mode with a time-out tries
    // this.
    if (h->readMode == IPC_MODE_4BYTE && timeout >= 0 && h->dataSocket >= 0) {
        ssize_t r;
        do
            r = recv(h->dataSocket, header, sizeof header, MSG_DONTWAIT);
        while (r < 0 && errno == EINTR);
        if (r == 0)
            return peerClosed(h, count);
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return receiveFailed(h, count);
        // early counts the header bytes already taken, so the header read below continues after
        // them.
        early = r > 0 ? int32_t(r) : 0;
    }
    // Nothing came yet: a time-out in this wait returns without closing the connection.
    if (early == 0) {
        int w = IPC_wait_sock_event(h, h->dataSocket, timeout);
        if (w == IPC_ERR_CANCELLED)
            return waitAbandoned(h, count);
        if (w != 0)
            return h->errorKind;
    }

    if (h->readMode == IPC_MODE_4BYTE) {
        h->receiveBuffer.length = 0;
        int r = early == 4 ? 1 : recvAll(h->dataSocket, reinterpret_cast<char*>(header) + early, 4 - early, deadline);
        if (r <= 0)
            return frameReadFailed(h, count, r);
        int32_t n = DYNBUF_getInt32(header, 1);
        if (n < 0 || n > IPC_MAX_FRAME_LENGTH)
            return invalidFrameLength(h, n);
        // In this mode the frame goes to the handle's receive buffer; the caller's buffer and
        // capacity are not used.
        return readFrameRest(h, 0, n, deadline, count);
    }

    // The read ends only when a receive's last byte is NUL; count covers every byte received, the
    // NUL included.
    if (h->readMode == IPC_MODE_NUL_END) {
        int32_t got = 0;
        for (;;) {
            if (got >= capacity)
                return peerClosed(h, count); // full without a NUL
            ssize_t r = recvSome(h->dataSocket, buffer + got, size_t(capacity - got), deadline);
            if (r == kTimedOut)
                return frameTimedOut(h, count);
            if (r == kAbandoned)
                return waitAbandoned(h, count);
            if (r == 0)
                return peerClosed(h, count);
            if (r < 0)
                return receiveFailed(h, count);
            got += int32_t(r);
            if (buffer[got - 1] == '\0')
                break;
        }
        *count = got;
        return 0;
    }

    // 2-byte length mode.
    char frame[IPC_FRAME_BUFFER_SIZE];
    // Room for the 2-byte length plus the caller's capacity, capped at the local frame buffer:
    // capacity 100 gives a limit of 102, a negative capacity 2.
    int32_t limit = capacity < 0 ? 2 : capacity + 2;
    if (limit > IPC_FRAME_BUFFER_SIZE)
        limit = IPC_FRAME_BUFFER_SIZE;
    int32_t got = 0;
    for (;;) {
        // A frame longer than the limit can never complete and ends the read as a peer close.
        if (got >= limit)
            return peerClosed(h, count); // the frame cannot complete
        ssize_t r = recvSome(h->dataSocket, frame + got, size_t(limit - got), deadline);
        if (r == kTimedOut)
            return frameTimedOut(h, count);
        if (r == kAbandoned)
            return waitAbandoned(h, count);
        if (r == 0)
            return peerClosed(h, count);
        if (r < 0)
            return receiveFailed(h, count);
        got += int32_t(r);
        // The length cannot be read until both of its bytes have arrived.
        if (got < 2)
            continue;
        int16_t L = DYNBUF_getInt16(frame, 1);
        // A negative length is reported as successful data: the protocol-error text, not an error
        // kind.
        if (L < 0) {
            int32_t n = int32_t(sizeof kProtocolError - 1);
            if (n > capacity)
                n = capacity < 0 ? 0 : capacity;
            memcpy(buffer, kProtocolError, size_t(n));
            *count = n;
            return 0;
        }
        // Example: a length of 5 is complete once 7 bytes have arrived.
        if (got >= L + 2) {
            if (L > 0)
                memcpy(buffer, frame + 2, size_t(L));
            *count = L;
            return 0;
        }
    }
}

// One datagram per read; recvfrom drops what exceeds the capacity and count tells what was copied.
int IPC_read_UDP(IPC_HANDLE* h, char* buffer, int32_t capacity, int32_t* count, int32_t timeout)
{
    *count = 0;
    int w = IPC_wait_sock_event(h, h->dataSocket, timeout);
    if (w != 0)
        return h->errorKind;
    socklen_t len = sizeof h->peerAddress;
    ssize_t r;
    do {
        r = recvfrom(h->dataSocket, buffer, size_t(capacity < 0 ? 0 : capacity), 0,
                     reinterpret_cast<sockaddr*>(&h->peerAddress), &len);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        IPC_geterror(h, IPC_OP_RECVFROM);
        return h->errorKind;
    }
    // The sender's address is kept so that IPC_server_reply answers it.
    h->addressLength = int32_t(len);
    *count = int32_t(r);
    return 0;
}

int IPC_read(IPC_HANDLE* h, char* buffer, int32_t capacity, int32_t* count, int32_t timeout)
{
    // The error is cleared first, so a successful read never leaves an older failure in the
    // handle.
    IPC_init_err(h);
    if (h->protocol == IPC_PROTOCOL_TCP)
        return IPC_read_TCP(h, buffer, capacity, count, timeout);
    return IPC_read_UDP(h, buffer, capacity, count, timeout);
}

int IPC_write_TCP(IPC_HANDLE* h, const char* data, int32_t length)
{
    if (length < 0) {
        setSocketError(h, IPC_OP_SEND, WSAEMSGSIZE, "WSA TCP/IP error 10040 occurred");
        return 1;
    }
    // These modes send the data exactly as given; the caller supplies the 4-byte length or the
    // trailing NUL.
    if (h->readMode == IPC_MODE_4BYTE || h->readMode == IPC_MODE_NUL_END)
        return sendAll(h, data, length);
    // A 2-byte frame, length included, must fit the local frame buffer.
    if (length > IPC_FRAME_BUFFER_SIZE - 2) {
        setSocketError(h, IPC_OP_SEND, WSAEMSGSIZE, "WSA TCP/IP error 10040 occurred");
        return 1;
    }
    char frame[IPC_FRAME_BUFFER_SIZE];
    DYNBUF_putInt16(frame, int16_t(length), 1);
    if (length > 0)
        memcpy(frame + 2, data, size_t(length));
    return sendAll(h, frame, length + 2);
}

// Sends on a bare socket with no handle: the error text goes to the caller's buffer, and sent
// tells how many bytes went out even on failure.
int IPC_send_socket(int sock, const char* data, int32_t length, int32_t* sent, char* errorText, size_t errorRoom)
{
    *sent = 0;
    while (*sent < length) {
        ssize_t r = send(sock, data + *sent, size_t(length - *sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int ready = waitReady(sock, POLLOUT, kNoDeadline);
            if (ready == int(kAbandoned)) {
                snprintf(errorText, errorRoom, "Cancelled while waiting for the peer");
                return IPC_ERR_CANCELLED;
            }
            if (ready > 0)
                continue;
        }
        if (r <= 0) {
            // The texts of a failed send on the connection's own handle.
            IPC_HANDLE failed;
            IPC_geterror(&failed, IPC_OP_SEND);
            snprintf(errorText, errorRoom, "%s", failed.errorText);
            return IPC_ERR_SOCKET;
        }
        *sent += int32_t(r);
    }
    return IPC_ERR_NONE;
}

// Writes the request and reads the reply on one handle; UDP sends to the address recorded by
// IPC_client_open.
int IPC_client_writeread(IPC_HANDLE* h, const char* request, int32_t length, char* reply, int32_t capacity,
                         int32_t* count, int32_t timeout)
{
    *count = 0;
    IPC_init_err(h);
    if (h->protocol == IPC_PROTOCOL_TCP) {
        if (IPC_write_TCP(h, request, length) != 0)
            return h->errorKind;
    } else {
        int r = sendToAll(h, request, length, &h->address);
        if (r != 0)
            return r;
    }
    return IPC_read(h, reply, capacity, count, timeout);
}

// ---- server side (not used by the server program) ----

namespace {

// A manager with port 0 takes the first bindable port from 7840 up; other handles bind their fixed
// port or one chosen through the dynamic port list.
int serverOpen(IPC_HANDLE* h, IPC_DYNAMIC_PORT_LIST* portList, bool manager)
{
    IPC_init_err(h);
    h->dataSocket = -1;
    h->listenSocket = -1;
    h->serverOpen = 1;
    bool tcp = h->protocol == IPC_PROTOCOL_TCP;

    // The manager's port search binds and keeps the socket itself, so no separate bind follows.
    if (manager && h->port == 0) {
        char text[100] = "";
        if (!IPC_get_manager_port(h, text)) {
            setSocketError(h, IPC_OP_CHOOSE_PORT, 0, text);
            return 1;
        }
        h->operation = IPC_OP_DYNAMIC_PORT;
    } else {
        int s = IPC_get_socket(h->protocol);
        if (s < 0) {
            IPC_geterror(h, IPC_OP_BIND);
            return 1;
        }
        (tcp ? h->listenSocket : h->dataSocket) = s;
        if (h->port != 0) {
            int on = 1;
            setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
        } else {
            char text[100] = "";
            uint16_t port = 0;
            int32_t index = 0;
            // Without a list, an empty one is used: the search then starts at port 7840 and
            // nothing is recorded for the caller.
            IPC_DYNAMIC_PORT_LIST empty{};
            if (!IPC_get_dynamic_port(portList ? portList : &empty, h->protocol, &port, &index, text)) {
                setSocketError(h, IPC_OP_CHOOSE_PORT, 0, text);
                return 1;
            }
            h->port = port;
            h->operation = IPC_OP_DYNAMIC_PORT;
        }
        memset(&h->address, 0, sizeof h->address);
        h->address.sin_family = AF_INET;
        h->address.sin_port = htons(h->port);
        h->address.sin_addr.s_addr = htonl(INADDR_ANY);
        // The probe in the port search closed its socket, so the port is bound again here on the
        // handle's own socket.
        if (IPC_bind_socket(h) != 0)
            return h->errorKind;
    }
    if (tcp) {
        // The backlog is 10 for the manager and 50 otherwise.
        if (listen(h->listenSocket, manager ? 10 : 50) != 0) {
            IPC_geterror(h, IPC_OP_BIND);
            return 1;
        }
        h->connected = 0;
    }
    qvGetHostName(h->hostName, sizeof h->hostName);
    h->client = 0;
    return 0;
}

} // namespace

int IPC_server_open(IPC_HANDLE* h, IPC_DYNAMIC_PORT_LIST* portList)
{
    return serverOpen(h, portList, false);
}

int IPC_server_open_manager(IPC_HANDLE* h)
{
    return serverOpen(h, nullptr, true);
}

// The host name only has to resolve; the port is bound on the wildcard address, and the socket of
// the first port that binds from 7840 up is kept in the handle.
int IPC_get_manager_port(IPC_HANDLE* h, char* errorText)
{
    char name[256];
    in_addr addr{};
    if (qvGetHostName(name, sizeof name) != 0) {
        strcpy(errorText, "Could not determine host IP name");
        return 0;
    }
    if (!resolveHost(name, &addr)) {
        strcpy(errorText, "Could not establish host TCP/IP address");
        return 0;
    }
    for (uint32_t port = 7840; port <= 65535; ++port) {
        int s = -1;
        if (tryBind(h->protocol, uint16_t(port), &s) == 0) {
            (h->protocol == IPC_PROTOCOL_TCP ? h->listenSocket : h->dataSocket) = s;
            memset(&h->address, 0, sizeof h->address);
            h->address.sin_family = AF_INET;
            h->address.sin_port = htons(uint16_t(port));
            h->address.sin_addr.s_addr = htonl(INADDR_ANY);
            h->port = uint16_t(port);
            return 1;
        }
    }
    strcpy(errorText, "No Dynamic Ports Available");
    return 0;
}

// Takes the next free entry in turn: at most 256 entries are scanned from next, so with 4 entries
// and next 2 the order is 2, 3, 0, 1.
int IPC_get_dynamic_port_list(IPC_DYNAMIC_PORT_LIST* list, int kind, uint16_t* port, int32_t* index, char* errorText)
{
    *port = 0;
    int32_t n = list->count;
    if (n > 256)
        n = 256;
    if (n > 0) {
        int64_t now = TIMECNV_current_jts();
        int32_t start = (list->next >= 0 && list->next < n) ? list->next : 0;
        for (int32_t k = 0; k < n; ++k) {
            int32_t i = (start + k) % n;
            IPC_DYNAMIC_PORT& e = list->entries[i];
            // State -1 marks an entry in use; an entry released less than minimumAge ago is also
            // skipped.
            if (e.state == -1 || now - e.lastRelease < list->minimumAge)
                continue;
            // A kind of -1 accepts an entry of either protocol.
            if (kind != -1 && e.protocol != kind)
                continue;
            int code = tryBind(e.protocol, e.port, nullptr);
            if (code == 0) {
                e.state = -1;
                e.lastError = 0;
                // The entry becomes in use and the next search starts after it.
                list->next = (i + 1) % n;
                *port = e.port;
                *index = i;
                return 1;
            }
            // A port that fails to bind keeps the bind's code and the scan moves on.
            e.lastError = code;
        }
    }
    strcpy(errorText, "No Dynamic Ports Available");
    return 0;
}

// Finds a free port and appends it to the list as in use; a host name that does not resolve gets a
// port chosen by the system instead.
int IPC_get_dynamic_port(IPC_DYNAMIC_PORT_LIST* list, int kind, uint16_t* port, int32_t* index, char* errorText)
{
    *port = 0;
    char name[256];
    in_addr addr{};
    if (qvGetHostName(name, sizeof name) != 0) {
        strcpy(errorText, "Could not determine host IP name");
        return 0;
    }
    // The system-chosen port is probed and released; it is not recorded in the list and index is
    // left unchanged.
    if (!name[0] || !resolveHost(name, &addr)) {
        // Let the system pick a free port.
        int s = IPC_get_socket(kind);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        socklen_t len = sizeof a;
        if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            if (s >= 0)
                close(s);
            strcpy(errorText, "No Dynamic Ports Available");
            return 0;
        }
        close(s);
        *port = ntohs(a.sin_port);
        return 1;
    }
    // count is clamped to 0..256 before use.
    int32_t n = list->count < 0 ? 0 : (list->count > 256 ? 256 : list->count);
    uint32_t from = 7840;
    if (n > 0) {
        int32_t i = (list->next >= 0 && list->next < n) ? list->next : 0;
        // The scan starts just after the port of the entry at next: an entry holding port 7900
        // starts it at 7901.
        from = uint32_t(list->entries[i].port) + 1;
    }
    for (uint32_t p = from; p <= 65535; ++p) {
        if (tryBind(kind, uint16_t(p), nullptr) != 0)
            continue;
        *port = uint16_t(p);
        // A full list still returns the port, but it is not recorded and index is left unchanged.
        if (n < 256) {
            IPC_DYNAMIC_PORT& e = list->entries[n];
            e.lastRelease = 0;
            e.state = -1;
            e.port = uint16_t(p);
            e.protocol = kind;
            e.lastError = 0;
            list->count = n + 1;
            *index = n;
        }
        return 1;
    }
    strcpy(errorText, "No Dynamic Ports Available");
    return 0;
}

int IPC_server_read(IPC_HANDLE* h, char* buffer, int32_t capacity, int32_t* count, int32_t timeout)
{
    IPC_init_err(h);
    return IPC_read(h, buffer, capacity, count, timeout);
}

int IPC_server_reply(IPC_HANDLE* h, const char* data, int32_t length)
{
    IPC_init_err(h);
    if (h->protocol == IPC_PROTOCOL_TCP)
        return IPC_write_TCP(h, data, length);
    // A UDP reply goes to the sender of the last datagram read.
    return sendToAll(h, data, length, &h->peerAddress);
}

// ---- starting a program through an agent manager ----

int IPC_retrieve_dynamic_port(const char* managerHost, uint16_t managerPort, const char* program, const char* agentName,
                              const char* parameters, const char* extraText, uint16_t* port, int32_t timeout)
{
    // Returns 1 with the port, 0 when anything fails; each failure keeps a message in the error
    // context and leaves errno for the caller.
    static const char kFunction[] = "IPC_retrieve_dynamic_port";
    const char* agent = agentName ? agentName : "";

    // The record is zeroed, so client is 0 and IPC_client_open closes no earlier socket.
    IPC_HANDLE rec;
    memset(&rec, 0, sizeof rec);
    rec.protocol = IPC_PROTOCOL_TCP;
    rec.port = managerPort;
    rec.readMode = IPC_MODE_2BYTE;
    rec.dataSocket = -1;
    rec.listenSocket = -1;

    // All fields are checked before any connection is made.
    if (!cleanField(program, false) || !cleanField(agentName, false) || !cleanField(parameters, false) ||
        !cleanField(extraText, true)) {
        errno = 0;
        keepMessage1106(kFunction, __LINE__, agent, 0, "request field holds a TAB or control character");
        return 0;
    }

    char dest[108];
    // Written as "host.port", the form IPC_client_open splits at its last dot.
    snprintf(dest, sizeof dest, "%s.%hu", managerHost ? managerHost : "", managerPort);
    if (IPC_client_open(&rec, dest) != 0) {
        errno = IPC_errnoFromWsa(rec.socketErrorCode);
        keepMessage1107(kFunction, __LINE__, rec.socketErrorCode, rec.errorText);
        return 0;
    }

    // Example: program "srv", agent "a1" and parameters "-x" give "srv\tSTART\ta1\tPARAMS\t-x\t".
    std::string request = std::string(program ? program : "") + "\tSTART\t" + agent + "\t";
    if (extraText && *extraText)
        request += extraText;
    if (parameters)
        request += std::string("PARAMS\t") + parameters + "\t";
    // Requests longer than 1007 bytes are refused before anything is sent.
    if (request.size() > 1007) {
        IPC_close_handle(&rec);
        errno = 0;
        keepMessage1106(kFunction, __LINE__, agent, 0, "START request too long");
        return 0;
    }

    print_message(1, 1, nullptr, "performing writeread for dynamic port");

    char reply[200];
    int32_t count = 0;
    // A capacity of 199 leaves reply room for a byte past the longest reply read.
    int r = IPC_client_writeread(&rec, request.data(), int32_t(request.size()), reply, 199, &count, timeout);
    if (r != 0) {
        errno = IPC_errnoFromWsa(rec.socketErrorCode);
        keepMessage1106(kFunction, __LINE__, agent, rec.socketErrorCode, rec.errorText);
        IPC_close_handle(&rec);
        return 0;
    }
    IPC_close_handle(&rec);
    if (count < 0)
        count = 0;
    if (count > 199)
        count = 199;
    std::string text(reply, size_t(count));
    // The reply ends at its first NUL, if any.
    size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);

    size_t tab1 = text.find('\t');
    std::string first = text.substr(0, tab1);
    std::string rest = tab1 == std::string::npos ? std::string() : text.substr(tab1 + 1);
    errno = 0;
    // An empty reply, or one whose first field is not exactly "OK", is refused with both parts in
    // the message.
    if (text.empty() || first != "OK") {
        keepMessage1105(kFunction, __LINE__, agent, first.c_str(), rest.c_str());
        return 0;
    }
    // The second field runs up to the next TAB; the number starts five characters after "port", so
    // "port=7901" gives 7901.
    std::string second = rest.substr(0, rest.find('\t'));
    size_t at = second.find("port");
    if (tab1 == std::string::npos || at == std::string::npos) {
        keepMessage1104(kFunction, __LINE__, agent);
        return 0;
    }
    long value = at + 5 <= second.size() ? atol(second.c_str() + at + 5) : 0;
    *port = (value > 0 && value <= 65535) ? uint16_t(value) : 0;
    return 1;
}

// ---- messages ----

namespace {

const char kVersion[] = "ipc.cpp 1.0";
const char kComponent[] = "qvnet.ipc";

// Each wrapper passes its arguments in the order of the message's catalog details.
CMessage* qvRaiseMessage1104(CSourceContext* source, const char* agent, int mode)
{
    return qvRaiseMessage(source, 1104, mode, agent);
}

CMessage* qvRaiseMessage1105(CSourceContext* source, const char* agent, const char* first, const char* rest, int mode)
{
    return qvRaiseMessage(source, 1105, mode, agent, first, rest);
}

CMessage* qvRaiseMessage1106(CSourceContext* source, const char* agent, int32_t code, const char* text, int mode)
{
    return qvRaiseMessage(source, 1106, mode, agent, code, text);
}

CMessage* qvRaiseMessage1107(CSourceContext* source, int32_t code, const char* text, int mode)
{
    return qvRaiseMessage(source, 1107, mode, code, text);
}

// Keeps the message in the error context; without a context it is deleted, and a null message is
// ignored.
void keep(CMessage* message)
{
    CErrorContext* ec = CErrorContext::GetErrorContext();
    if (message && ec)
        ec->AddMessage(message);
    else
        delete message;
}

// A new source context for each raised message, naming this component, its version, the function
// and the line.
CSourceContext* source(const char* function, int line)
{
    return new CSourceContext(kComponent, kVersion, function, line);
}

void keepMessage1104(const char* function, int line, const char* agent)
{
    // QV_MSG_KEEP makes qvRaiseMessage hand the message back, so keep can store it for the caller.
    keep(qvRaiseMessage1104(source(function, line), agent, QV_MSG_KEEP));
}

void keepMessage1105(const char* function, int line, const char* agent, const char* first, const char* rest)
{
    keep(qvRaiseMessage1105(source(function, line), agent, first, rest, QV_MSG_KEEP));
}

void keepMessage1106(const char* function, int line, const char* agent, int32_t code, const char* text)
{
    keep(qvRaiseMessage1106(source(function, line), agent, code, text, QV_MSG_KEEP));
}

void keepMessage1107(const char* function, int line, int32_t code, const char* text)
{
    keep(qvRaiseMessage1107(source(function, line), code, text, QV_MSG_KEEP));
}

} // namespace
