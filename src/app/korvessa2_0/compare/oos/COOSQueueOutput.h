#pragma once
// The queue-fed record sink: its body makes and owns a new OOSRecQueue.
// write passes a cancellation point and appends the record (see
// OOSRecQueue.h): false only for a record larger than a storage block.
// flush discards the records still queued (a stopping producer frees a
// reader that should not confirm them, then writes the end record).
#include "app/korvessa2_0/compare/oos/COOSOutput.h"
#include "app/korvessa2_0/compare/oos/OOSRecQueue.h"

class COOSQueueOutputImp : public COOSOutputImp {
public:
    bool write(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
               const RowBuffer& target, uint8_t flag) override;
    void flush();

    const OOSRecQueue& getQueue() const { return queue_; }

private:
    OOSRecQueue queue_;
};

class COOSQueueOutput : public COOSOutput {
public:
    COOSQueueOutput();

    bool write(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
               const RowBuffer& target, uint8_t flag) override;
    void flush();

    // The queue a COOSQueueInput made from this sink reads.
    const OOSRecQueue& getQueue() const;

private:
    COOSQueueOutputImp& queueImp() const { return static_cast<COOSQueueOutputImp&>(imp()); }
};
