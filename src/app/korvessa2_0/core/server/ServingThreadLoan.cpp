#include "app/korvessa2_0/core/server/ServingThreadLoan.h"

#include "app/korvessa2_0/core/server/KorvessaServer.h"

namespace {

// Loans open on this thread: only the outermost one reaches the server.
thread_local int openLoans = 0;

} // namespace

ServingThreadLoan::ServingThreadLoan()
{
    if (openLoans++ > 0)
        return;
    if (KorvessaServer* server = KorvessaServer::getInstance())
        counted_ = server->beginLongWait();
}

ServingThreadLoan::~ServingThreadLoan()
{
    --openLoans;
    if (!counted_)
        return;
    if (KorvessaServer* server = KorvessaServer::getInstance())
        server->endLongWait();
}
