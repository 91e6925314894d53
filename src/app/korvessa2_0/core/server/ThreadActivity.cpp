#include "app/korvessa2_0/core/server/ThreadActivity.h"

#include <cstdarg>
#include <cstdio>

#include "app/korvessa2_0/core/server/KorvessaServer.h"
#include "platform/kit/RWRunnableSelf.h"
#include "platform/kit/RWThreadId.h"

namespace {
unsigned threadHashOf(const RWRunnable& runnable)
{
    if (runnable.isValid() && runnable.threadId().isValid())
        return runnable.threadId().hash();
    return rwThreadId().hash();
}
} // namespace

ThreadActivity::ThreadActivity(const RWRunnable& runnable, const char* text)
    : RWRunnable(runnable), hash_(threadHashOf(runnable))
{
    if (KorvessaServer* server = KorvessaServer::getInstance())
        server->registerThread(hash_, text);
}

ThreadActivity::ThreadActivity() : ThreadActivity(rwRunnable(), "????")
{ }

ThreadActivity::~ThreadActivity()
{
    if (KorvessaServer* server = KorvessaServer::getInstance())
        server->unregisterThread(hash_);
}

void ThreadActivity::set(const char* text)
{
    if (KorvessaServer* server = KorvessaServer::getInstance())
        server->setActivity(hash_, text);
}

void ThreadActivity::setf(const char* format, ...)
{
    char text[200];
    va_list args;
    va_start(args, format);
    // A text longer than 199 characters is cut short, and vsnprintf still ends it with a null.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    set(text);
}

std::string ThreadActivity::get() const
{
    KorvessaServer* server = KorvessaServer::getInstance();
    return server ? server->getActivity(hash_) : "????";
}
