#pragma once
// CPU-bound processes beside a benchmark run: each spins until the bench
// stops it (or the bench itself ends, which takes them with it).
#include <sys/types.h>

#include <vector>

class BusyLoad {
public:
    explicit BusyLoad(int processes);
    ~BusyLoad();
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

    int size() const { return static_cast<int>(pids_.size()); }

private:
    std::vector<pid_t> pids_;
};

// The machine's cores and its 1-minute load average (negative if unknown).
int onlineCores();
double loadAverage();
