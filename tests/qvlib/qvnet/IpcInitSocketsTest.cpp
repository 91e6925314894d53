/*
 * Starting the socket layer twice must not fail, and a host-name query after it must give a
 * non-empty name.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "qvlib/qvnet/ipc.h"

namespace {

TEST(IPC_init_sockets, SucceedsTwiceAndAHostNameQueryFollows)
{
    IPC_init_sockets();
    IPC_init_sockets();
    char name[256] = {};
    EXPECT_EQ(gethostname(name, sizeof name), 0);
    EXPECT_NE(name[0], '\0');
}

} // namespace
