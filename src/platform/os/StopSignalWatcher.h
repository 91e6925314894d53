#pragma once

#include <functional>

// Turns SIGTERM and SIGINT into stop requests: the signals are blocked in the
// calling thread (and so in every thread it starts later) and a watcher
// thread hands each one to the handler. Start it before other threads run.
class StopSignalWatcher {
public:
    // False (with errno set) when the watcher could not be started.
    static bool start(std::function<void(int signal)> handler);
};
