// korvagent: the agent manager, and (started by it with --agent) one agent.
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <malloc.h>
#include <sys/resource.h>

#include "agent/AgentLog.h"
#include "agent/AgentManager.h"
#include "agent/AgentOptions.h"
#include "agent/AgentSession.h"
#include "agent/MappedReadFault.h"
#include "agent/PageCachePool.h"

int main(int argc, char** argv)
{
    // One malloc arena for every thread. The threads allocate nothing per
    // row, so they do not contend; but a thread's own arena grows its heap
    // by one mprotect per allocation that passes its end, and the SQLite page
    // cache of a reader's fetch thread allocates its pages one by one: about
    // 500 system calls per scan, where the shared arena grows by 128 KB steps.
    mallopt(M_ARENA_MAX, 1);
    AgentOptions options;
    std::string error;
    if (!parseOptions(argc, argv, &options, &error)) {
        fprintf(stderr,
                "korvagent: %s\nusage: korvagent --port N --database FILE [--dbms KIND] [--log-dir DIR]\n"
                "                 [--block-bytes N] [--mmap-bytes N] [--deflate-blocks]\n"
                "                 [--test-end-after-blocks N] [--test-end-after-checks N]\n"
                "                 [--test-sortnull low|high|none]\n",
                error.c_str());
        return 2;
    }
    // The company library's own error log goes beside our log (else nowhere
    // unless the environment names one), never into the working directory.
    if (!options.logDir.empty())
        setenv("QVSERRLOG", (options.logDir + "/korvagent-library.log").c_str(), 1);
    else if (!getenv("QVSERRLOG"))
        setenv("QVSERRLOG", "/dev/null", 1);
    AgentLog log;
    if (options.isAgent) {
        usePageCachePool();
        signal(SIGPIPE, SIG_IGN);
        if (!log.open(options.logDir, "korvagent-agent-" + options.session + ".log", "agent " + options.session))
            fprintf(stderr, "korvagent: cannot open the log in %s\n", options.logDir.c_str());
        if (options.mmapBytes > 0)
            traceMappedReadFaults(log.descriptor(), "agent " + options.session);
        int code;
        {
            AgentSession session(options, log);
            code = session.run();
        }
        // The session and its threads have ended: what the agent cost the
        // database host, to the microsecond (tools that sample /proc see it
        // in 10 ms ticks, and only while the agent lives).
        rusage used{};
        getrusage(RUSAGE_SELF, &used);
        log.line("agent used CPU: user %ld.%06ld s, system %ld.%06ld s", long(used.ru_utime.tv_sec),
                 long(used.ru_utime.tv_usec), long(used.ru_stime.tv_sec), long(used.ru_stime.tv_usec));
        return code;
    }
    if (!log.open(options.logDir, "korvagent-manager.log", "manager")) {
        fprintf(stderr, "korvagent: cannot open the log in %s\n", options.logDir.c_str());
        return 1;
    }
    AgentManager manager(options, log);
    return manager.run();
}
