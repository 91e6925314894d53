#pragma once
// The bounded first-in first-out queue of row-hash blocks between two
// threads (one writer, one reader at a time), with fill statistics that
// dumpStatistics logs when the owning stream ends. Copies share the queue.
//
// The queue holds at most its capacity in blocks and, unless it is empty, at
// most kByteBound bytes of blocks: agents may send blocks of a megabyte or
// more, and a side that reads ahead of the other must not hold tens of them.
//
// What callers may rely on:
// - write blocks without a time-out while the queue is full and services no
//   cancellation; a reader or a drain frees it.
// - read blocks until a block is there; every 500 ms, and once before the
//   first wait, it checks the thread's cancellation and leaves with
//   RWCancellation, the queue unchanged.
// - drain(writeEOF) discards the queued blocks (which frees a blocked writer)
//   and appends an end-of-stream block when asked or when one was written
//   before, so a reader still finds the end of the stream after a drain.
// - drain, entries and dumpStatistics may be called from any thread.
// - The full callback runs on the writer's thread, inside write, when a write
//   first finds the queue full; no lock of the queue is held then.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/korvessa2_0/compare/rowhash/QBufferBase.h"
#include "platform/kit/RWFunctor0.h"
#include "platform/kit/RWHandleBase.h"

class QBufferImp;

class QBuffer : public RWHandleBase {
public:
    static constexpr int kCapacity = 40;
    // A single block bigger than this still passes into an empty queue.
    static constexpr size_t kByteBound = size_t(2) << 20;
    static constexpr unsigned long kReadSliceMs = 500;

    QBuffer(const std::string& name, int capacity);

    void setFullCallback(const RWFunctor0& callback);
    void write(const QBufferBase& block);
    QBufferBase read();
    void drain(bool writeEOF);
    int entries() const;
    void dumpStatistics() const;
    const std::string& getName() const;

private:
    QBufferImp& imp() const;
};
