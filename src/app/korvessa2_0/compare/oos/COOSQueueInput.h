#pragma once
// The queue-fed record source. Made from a COOSQueueOutput it reads that
// sink's queue (this joins the merge to the confirm step); made without one
// it makes a queue of its own. read and waitReady pass the queue's
// cancellable waits.
#include "app/korvessa2_0/compare/oos/COOSInput.h"
#include "app/korvessa2_0/compare/oos/COOSQueueOutput.h"
#include "app/korvessa2_0/compare/oos/OOSRecQueue.h"

class COOSQueueInputImp : public COOSInputImp {
public:
    COOSQueueInputImp() = default;
    explicit COOSQueueInputImp(const OOSRecQueue& queue) : queue_(queue) { }

    OOSRec read() override { return queue_.imp().get(); }
    bool isReady() override { return queue_.imp().entries() > 0; }
    bool waitReady(size_t count, unsigned long milliseconds) override
    {
        return queue_.imp().waitFor(count, milliseconds);
    }

private:
    OOSRecQueue queue_;
};

class COOSQueueInput : public COOSInput {
public:
    COOSQueueInput();
    explicit COOSQueueInput(const COOSQueueOutput& output);
};
