#include "qvlib/qvnet/ipc.h"

void IPC_init_sockets() {}
