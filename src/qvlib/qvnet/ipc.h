// TCP/UDP transport of the company library: one socket endpoint per record, three
// framings of reads and writes, the agent manager's START exchange and a small
// server side.
#pragma once

#include <cstdint>
#include <netinet/in.h>

#include "qvlib/qvstd/dynbuf.h"

enum {
    IPC_PROTOCOL_TCP = 11,

    IPC_MODE_2BYTE = 0, // any mode other than 100 and 101
    IPC_MODE_NUL_END = 100, // a byte stream ending with a NUL
    IPC_MODE_4BYTE = 101, // 4-byte big-endian length, then the payload

    IPC_ERR_NONE = 0,
    IPC_ERR_SOCKET = 1,
    IPC_ERR_DEST = 2,
    IPC_ERR_TIMEOUT = 3,
    IPC_ERR_CANCELLED = 4, // the calling thread was asked to cancel while it waited

    IPC_OP_ACCEPT = 21,
    IPC_OP_RECV = 23,
    IPC_OP_RECVFROM = 24,
    IPC_OP_SEND = 25,
    IPC_OP_SENDTO = 26,
    IPC_OP_BIND = 27,
    IPC_OP_CONNECT = 28,
    IPC_OP_SELECT = 30,
    IPC_OP_CHOOSE_PORT = 31,
    IPC_OP_DYNAMIC_PORT = 32,
};

// Largest 2-byte-mode payload: both sides assemble a frame in 30000 bytes.
const int32_t IPC_FRAME_BUFFER_SIZE = 30000;
// Largest 4-byte-mode frame accepted from a peer (the agents' blocks are ~1 MB).
const int32_t IPC_MAX_FRAME_LENGTH = 256 * 1024 * 1024;

// One socket endpoint. Callers zero it and set port, protocol kind and read mode
// before opening. A socket field of -1 (or 0, as in a zeroed record) means none.
struct IPC_HANDLE {
    uint16_t port; // server: local port, 0 = choose one
    int32_t protocol; // 11 = TCP, else UDP
    int32_t client; // 1 after a successful client open
    int32_t serverOpen; // 1 after a server open
    int32_t operation; // operation that failed last (IPC_OP_*)
    char hostName[200]; // server: the local host name
    int dataSocket; // connected, accepted or datagram socket
    int listenSocket; // listening socket of a TCP server
    sockaddr_in address; // client: the peer; server: the bind address
    sockaddr_in peerAddress; // peer of the last accept or datagram
    char peerAddressText[20]; // dotted text of the last accepted peer
    int32_t addressLength;
    int32_t connected; // 1 while a TCP connection is up
    int32_t errorKind; // IPC_ERR_*
    int32_t socketErrorCode; // socket error code (WSAE* numbering)
    char errorText[100];
    int32_t readMode; // IPC_MODE_*
    DYNBUF receiveBuffer; // mode 101: payload of the last frame
};

// Dynamic port list of the server side.
struct IPC_DYNAMIC_PORT {
    int64_t lastRelease; // Julian timestamp of the last release
    int32_t state; // -1 = handed out
    uint16_t port;
    int32_t protocol;
    int32_t lastError;
};

struct IPC_DYNAMIC_PORT_LIST {
    int32_t count;
    int32_t next;
    int64_t minimumAge; // microseconds
    IPC_DYNAMIC_PORT entries[256];
};

// Every wait on a peer (connect, send, receive) is cut into slices of this
// many milliseconds; between slices a pending cancellation of the calling
// thread (platform/kit) ends the wait with IPC_ERR_CANCELLED and closes the
// socket, and leaves the request for the caller's next cancellation point.
const int32_t IPC_WAIT_SLICE_MS = 200;

void IPC_init_sockets();

int IPC_init_err(IPC_HANDLE* h);
int IPC_geterror(IPC_HANDLE* h, int operation);
int IPC_closesocket(int* sock);
int IPC_close_handle(IPC_HANDLE* h);
int IPC_close_last_connect(IPC_HANDLE* h);
int IPC_get_socket(int kind);
int IPC_bind_socket(IPC_HANDLE* h);

int IPC_client_open(IPC_HANDLE* h, const char* destination);
int IPC_wait_sock_event(IPC_HANDLE* h, int sock, int32_t timeout);
int IPC_read_TCP(IPC_HANDLE* h, char* buffer, int32_t capacity, int32_t* count, int32_t timeout);
// IPC_read_TCP of a client in 4-byte mode that reads whatever has arrived
// into a read-ahead buffer (ahead: its bytes up to length, unread from
// *start) and takes the frames from there, so that answers that arrive
// together cost one receive. Time-outs, cancellation, a closing peer and bad
// lengths end the read as in IPC_read_TCP; a failed read empties the
// read-ahead. A frame larger than the read-ahead is finished in the receive
// buffer without reading past it. Other handles read as IPC_read_TCP.
int IPC_read_TCP_ahead(IPC_HANDLE* h, DYNBUF* ahead, int32_t* start, int32_t* count, int32_t timeout);
// Writes the whole buffer on a connected TCP socket and touches no handle,
// so that one thread may send while another reads the same connection: 0,
// or the error kind with its text in errorText. A wait for room in the
// socket ends on a cancellation of the calling thread (IPC_ERR_CANCELLED).
// *sent counts the bytes that went out. The socket is never closed here.
int IPC_send_socket(int sock, const char* data, int32_t length, int32_t* sent, char* errorText, size_t errorRoom);
int IPC_read_UDP(IPC_HANDLE* h, char* buffer, int32_t capacity, int32_t* count, int32_t timeout);
int IPC_read(IPC_HANDLE* h, char* buffer, int32_t capacity, int32_t* count, int32_t timeout);
int IPC_write_TCP(IPC_HANDLE* h, const char* data, int32_t length);
int IPC_client_writeread(IPC_HANDLE* h, const char* request, int32_t length, char* reply, int32_t capacity,
                         int32_t* count, int32_t timeout);

int IPC_server_open(IPC_HANDLE* h, IPC_DYNAMIC_PORT_LIST* portList);
int IPC_server_open_manager(IPC_HANDLE* h);
int IPC_get_manager_port(IPC_HANDLE* h, char* errorText);
int IPC_get_dynamic_port_list(IPC_DYNAMIC_PORT_LIST* list, int kind, uint16_t* port, int32_t* index, char* errorText);
int IPC_get_dynamic_port(IPC_DYNAMIC_PORT_LIST* list, int kind, uint16_t* port, int32_t* index, char* errorText);
int IPC_server_read(IPC_HANDLE* h, char* buffer, int32_t capacity, int32_t* count, int32_t timeout);
int IPC_server_reply(IPC_HANDLE* h, const char* data, int32_t length);

// Asks the agent manager at host/managerPort to start a program; 1 with the port
// it names, 0 with a message kept in the error context.
int IPC_retrieve_dynamic_port(const char* managerHost, uint16_t managerPort, const char* program, const char* agentName,
                              const char* parameters, const char* extraText, uint16_t* port, int32_t timeout);
