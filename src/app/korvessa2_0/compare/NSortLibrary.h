#pragma once
// The process-wide object of the external sort library. This part keeps the
// server-wide sort memory that is not reserved by running comparisons.

#include <cstdint>

#include "platform/kit/RWMutexLock.h"

class NSortLibrary {
public:
    // Creates the object on the first call and returns it.
    static NSortLibrary* instance();

    // Replaces the unreserved sort memory by the byte count in whole megabytes.
    // Memory held by reservations in force is not subtracted.
    void setAvailableMemory(uint64_t bytes);

    // Megabytes of sort memory not reserved.
    uint32_t getAvailableMemory() const;

    // Clears the process-wide pointer when it names this object.
    ~NSortLibrary();
    NSortLibrary(const NSortLibrary&) = delete;
    NSortLibrary& operator=(const NSortLibrary&) = delete;

private:
    NSortLibrary();

    mutable RWMutexLock lock_;
    uint32_t availableMemory_ = 0;
};
