#pragma once

void IPC_init_sockets();
