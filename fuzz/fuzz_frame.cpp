// The frame reader: the input is what a peer sends on the connection; its
// first byte picks the framing (4-byte length, 2-byte length, NUL-ended).
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "qvlib/qvnet/ipc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 200000)
        return 0;
    const int modes[] = {IPC_MODE_4BYTE, IPC_MODE_2BYTE, IPC_MODE_NUL_END};
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return 0;
    // The peer's bytes, then its end of the connection: reads never wait long.
    size_t sent = 0;
    while (sent < size - 1) {
        ssize_t n = send(ends[1], data + 1 + sent, size - 1 - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    shutdown(ends[1], SHUT_WR);

    IPC_HANDLE h;
    std::memset(&h, 0, sizeof h);
    h.protocol = IPC_PROTOCOL_TCP;
    h.readMode = modes[data[0] % 3];
    h.client = 1;
    h.connected = 1;
    h.dataSocket = ends[0];
    DYNBUF_init(&h.receiveBuffer, 50000, 10);
    char buffer[30000];
    int32_t count = 0;
    for (int i = 0; i < 8 && h.connected; ++i)
        IPC_read(&h, buffer, sizeof buffer, &count, 10);
    IPC_close_handle(&h);
    DYNBUF_free(&h.receiveBuffer, 0);
    close(ends[1]);
    return 0;
}
