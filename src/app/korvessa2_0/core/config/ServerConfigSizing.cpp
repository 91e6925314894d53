// Fitting the comparison threads and the server's sort memory to the free
// virtual memory measured at construction.

#include "app/korvessa2_0/core/config/ServerConfig.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/korvessa2_0/core/config/ConfigLog.h"

namespace {

const char* const KEY_THREADS = "server.max_concurrent_comparison_threads";
const char* const KEY_SORT_MEMORY = "server.max_nsort_memory";
const char* const KEY_COMPARISON_SORT_MEMORY = "server.max_comparison_nsort_memory";
// The upper bound on every computed thread count.
const uint64_t MAX_THREADS = 1000;

// a - b, or 0 when b is not less than a.
uint64_t remainder(uint64_t a, uint64_t b)
{
    // Subtraction that stops at zero: remainder(5, 8) is 0 instead of wrapping around.
    return b < a ? a - b : 0;
}

// Truncates, so 1023 bytes shows as 0K.
int64_t kb(uint64_t bytes)
{
    return static_cast<int64_t>(bytes / 1024);
}

// Why a thread count from the file was lowered, in figures.
std::string loweredReason(int32_t from, int32_t to, uint64_t available, uint64_t perThread, uint64_t sortMemory,
                          bool sortMemorySet)
{
    // snprintf cuts the reason at 399 characters.
    char text[400];
    if (sortMemorySet)
        std::snprintf(text, sizeof text,
                      "%s lowered from %d to %d: %d comparison threads of %" PRId64 "K bytes each and %s of %" PRId64
                      "K bytes do not fit the available virtual memory of %" PRId64 "K bytes",
                      KEY_THREADS, from, to, from, kb(perThread), KEY_SORT_MEMORY, kb(sortMemory), kb(available));
    else
        std::snprintf(text, sizeof text,
                      "%s lowered from %d to %d: without %s in the file, no more than the default of %d comparison "
                      "threads (%" PRId64 "K bytes each) is used with the available virtual memory of %" PRId64
                      "K bytes",
                      KEY_THREADS, from, to, KEY_SORT_MEMORY, to, kb(perThread), kb(available));
    return text;
}

} // namespace

// With A=1000, T=10 and S=4, x is (100*2)/4 = 50, and q is ((950/10)/2)*4 = 188. Then n is
// (1000-188)/10 = 81 threads, giving a default sort memory of (81/2)*4 = 160. The maximum values
// are reset to these defaults.
bool ServerConfig::computeDefaults()
{
    const uint64_t A = availableMemory_, T = memoryPerComparisonThread_, S = sortMemoryPerComparison_;
    uint64_t x = (A / T) * 2 / 4;
    uint64_t q = ((remainder(A, x) / T) / 2) * S;
    uint64_t n = remainder(A, q) / T;
    if (n > MAX_THREADS)
        n = MAX_THREADS;
    defaultComparisonThreads_ = static_cast<int32_t>(n);
    maxComparisonThreads_ = defaultComparisonThreads_;
    defaultNsortMemory_ = (n / 2) * S;
    maxNsortMemory_ = defaultNsortMemory_;
    maxComparisonNsortMemory_ = S;
    return true;
}

bool ServerConfig::sizeResources()
{
    const uint64_t A = availableMemory_, T = memoryPerComparisonThread_, S = sortMemoryPerComparison_;
    const int32_t N = maxComparisonThreads_;
    const int32_t Nd = defaultComparisonThreads_;
    const uint64_t M = maxNsortMemory_;
    const uint64_t Md = defaultNsortMemory_;
    // Thread counts enter the byte arithmetic as unsigned 64-bit numbers.
    const uint64_t N64 = static_cast<uint64_t>(static_cast<int64_t>(N));
    const uint64_t Nd64 = static_cast<uint64_t>(static_cast<int64_t>(Nd));
    const bool threadsChanged = N != Nd;
    const bool memoryChanged = M != Md;

    bool ok = true;
    bool newThreads = false, newMemory = false;
    uint64_t N2 = N64, M2 = M;

    // The case is chosen by which values differ from the defaults computed from memory. With
    // neither changed, nothing is touched.
    if (threadsChanged && memoryChanged) {
        if (N64 * T + M < A) {
            // fits as set
        } else {
            // With Nd=81 and Md=160 from A=1000 and T=10, a file giving N=90 and M=300 needs 1200.
            // Here n is 70, below 81, and m is 100, not above 160. So the loop below runs.
            uint64_t n = remainder(A, M) / T;
            if (n > MAX_THREADS)
                n = MAX_THREADS;
            uint64_t m = remainder(A, N64 * T);
            if (n >= Nd64) {
                N2 = n;
                newThreads = true;
            } else if (m > Md) {
                M2 = m;
                newMemory = true;
            } else {
                // Give up one thread and its memory's worth of sorting at a time.
                N2 = N64;
                M2 = M;
                // Each step drops one thread and T bytes of sort memory. In the example, 11 steps
                // reach N2=79 and M2=190, which need 980, less than 1000.
                for (;;) {
                    --N2;
                    M2 = remainder(M2, T);
                    // Compared as signed so that a count that wrapped below zero also stops. Four
                    // threads or fewer counts as failure.
                    if (static_cast<int64_t>(N2) <= 4) {
                        ok = false;
                        break;
                    }
                    if (N2 * T + M2 < A) {
                        newThreads = newMemory = true;
                        break;
                    }
                }
            }
        }
    } else if (threadsChanged) {
        // More threads than the default are cut back to it. With fewer threads, sort memory takes
        // the rest: N=50 gives 1000-500 = 500.
        if (N > Nd) {
            N2 = Nd64;
            newThreads = true;
        } else {
            M2 = remainder(A, N64 * T);
            newMemory = true;
        }
    } else if (memoryChanged) {
        // Fails unless four threads still fit beside M. Otherwise threads fill what is left: M=300
        // gives 70, marked as new even when it matches N.
        if (4 * T + M > A) {
            ok = false;
        } else {
            uint64_t n = remainder(A, M) / T;
            N2 = n > MAX_THREADS ? MAX_THREADS : n;
            newThreads = true;
        }
    }

    if (!ok) {
        configLog(Logger::Error, "Could not configure the server for available virtual memory of : %" PRId64 "K bytes.",
                  kb(A));
        configLog(Logger::Error, "    %s is specified as %d", KEY_THREADS, N);
        configLog(Logger::Error, "    %s is specified as %" PRId64 "K bytes", KEY_SORT_MEMORY, kb(M));
        configLog(Logger::Error, "The available virtual memory of : %" PRId64 "K bytes", kb(A));
        configLog(Logger::Error, "Would only allow for the following configuration:");
        configLog(Logger::Error, "    %s = %d", KEY_THREADS, Nd);
        configLog(Logger::Error, "    %s = %" PRId64 "K bytes", KEY_SORT_MEMORY, kb(Md));
        return false;
    }

    configLog(Logger::Info, "Resource allocation for available virtual memory of : %" PRId64 "K bytes", kb(A));
    if (newThreads) {
        configLog(Logger::Info, "%s was recalculated from %d to %d to better fit available virtual memory resources.",
                  KEY_THREADS, N, static_cast<int32_t>(N2));
        // The reason is kept only when the count went down, and dump logs it as a warning.
        if (static_cast<int64_t>(N2) < N)
            threadsLowered_ = loweredReason(N, static_cast<int32_t>(N2), A, T, M, memoryChanged);
        maxComparisonThreads_ = static_cast<int32_t>(N2);
    }
    if (newMemory) {
        configLog(Logger::Info,
                  "%s was recalculated from %" PRId64 "K bytes to %" PRId64
                  "K bytes to better fit available virtual memory resources.",
                  KEY_SORT_MEMORY, kb(M), kb(M2));
        maxNsortMemory_ = M2;
    }
    const int32_t threads = maxComparisonThreads_;
    const uint64_t memory = maxNsortMemory_;
    configLog(Logger::Info, "Configuring server to use the following parameters:");
    configLog(Logger::Info, "    %s = %d%s", KEY_THREADS, threads, threads == Nd ? " (default)" : "");
    configLog(Logger::Info, "    %s = %" PRId64 "K bytes%s", KEY_SORT_MEMORY, kb(memory),
              memory == Md ? " (default)" : "");
    const uint64_t MC = maxComparisonNsortMemory_;
    // A comparison sort memory left at S is never capped. A set value larger than the server's
    // sort memory is lowered to it, so 500 against 300 becomes 300.
    if (MC != S && MC > memory) {
        configLog(Logger::Info, "    %s cannot be greater than %s\n\tadjusting %s to %" PRId64 "K bytes",
                  KEY_COMPARISON_SORT_MEMORY, KEY_SORT_MEMORY, KEY_COMPARISON_SORT_MEMORY, kb(memory));
        maxComparisonNsortMemory_ = memory;
    }
    return true;
}
