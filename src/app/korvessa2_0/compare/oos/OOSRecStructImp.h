#pragma once
// Views of one queue record: the record itself as an OOSRec body, and its
// source or target row as an OOSRowBuffer body. Both read the record in
// place. The record body owns the record and a reference on its queue, and
// gives the record back when it goes; a row view holds the record body.
#include "app/korvessa2_0/engine/OOSRec.h"
#include "app/korvessa2_0/compare/oos/OOSRecQueue.h"
#include "app/korvessa2_0/engine/OOSRowBuffer.h"

class OOSRecStructImp : public OOSRecImp {
public:
    // Over no record: time now, optype 0, status 1, reserved 0, flag 1,
    // empty rows.
    OOSRecStructImp();
    OOSRecStructImp(OOSRecStruct* record, const OOSRecQueue& queue);
    ~OOSRecStructImp() override;

    OOSRowBuffer getSourceRow() const override;
    OOSRowBuffer getSourceRow() override;
    OOSRowBuffer getTargetRow() const override;
    OOSRowBuffer getTargetRow() override;
    OOSRowBytes getRowBytes(bool source) const override;
    int64_t getTime() const override;
    int32_t getOptype() const override;
    int32_t getStatus() const override;
    int32_t getReserved() const override;
    uint8_t getFlag() const override;

    const OOSRecStruct* record() const { return record_; }

private:
    OOSRecStruct* record_;
    OOSRecQueue queue_;
    int64_t timeMade_;
};

// The source (or target) row of a record, read in place.
class OOSUnGuardedRowBufferImp : public OOSRowBufferImp {
public:
    OOSUnGuardedRowBufferImp(const OOSRecStructImp* owner, bool source);
    ~OOSUnGuardedRowBufferImp() override;

    const char* getData() const override;
    int32_t getLength() const override;
    uint8_t getFlag() const override;

private:
    const OOSRecStructImp* owner_;
    bool source_;
};
