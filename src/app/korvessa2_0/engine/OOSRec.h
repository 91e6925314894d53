#pragma once
// An out-of-sync record: the kind of difference of one row (optype), its
// status, a reserved field carried through unchanged, the time it was made
// (seconds since 1970 UTC), the source and target row images and the
// end-of-stream flag. Copies share one body.
//
// Optypes: 0 rows match, 1 missing update (both rows), 2 missing delete
// (target row), 3 missing insert (source row). Statuses: 0 now in sync,
// 1 persistent, 2 in flight, 4 duplicate.
#include <cstdint>

#include "app/korvessa2_0/engine/OOSRowBuffer.h"
#include "app/korvessa2_0/engine/RowBuffer.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

// A row's bytes where its record keeps them (null and 0 for no row): valid
// while the record lives.
struct OOSRowBytes {
    const char* data = nullptr;
    int32_t length = 0;
};

class OOSRecImp : public RWBodyBase {
public:
    // The source (or target) row's bytes without a view object; by default
    // through the row's view.
    virtual OOSRowBytes getRowBytes(bool source) const;
    virtual OOSRowBuffer getSourceRow() const = 0;
    virtual OOSRowBuffer getSourceRow() = 0;
    virtual OOSRowBuffer getTargetRow() const = 0;
    virtual OOSRowBuffer getTargetRow() = 0;
    virtual int64_t getTime() const = 0;
    virtual int32_t getOptype() const = 0;
    virtual int32_t getStatus() const = 0;
    virtual int32_t getReserved() const = 0;
    virtual uint8_t getFlag() const = 0;
};

// A record that owns its values and guarded copies of both rows.
class OOSRecRowBufferImp : public OOSRecImp {
public:
    OOSRecRowBufferImp(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
                       const RowBuffer& target, uint8_t flag);

    OOSRowBuffer getSourceRow() const override { return source_; }
    OOSRowBuffer getSourceRow() override { return source_; }
    OOSRowBuffer getTargetRow() const override { return target_; }
    OOSRowBuffer getTargetRow() override { return target_; }
    int64_t getTime() const override { return time_; }
    int32_t getOptype() const override { return optype_; }
    int32_t getStatus() const override { return status_; }
    int32_t getReserved() const override { return reserved_; }
    uint8_t getFlag() const override { return flag_; }

private:
    int64_t time_;
    int32_t optype_;
    int32_t status_;
    int32_t reserved_;
    OOSRowBuffer source_;
    OOSRowBuffer target_;
    uint8_t flag_;
};

class OOSRec : public RWHandleBase {
public:
    // A record owning copies of both rows.
    OOSRec(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
           const RowBuffer& target, uint8_t flag);
    explicit OOSRec(OOSRecImp* body);
    OOSRec(const OOSRec& other);
    OOSRec& operator=(const OOSRec& other);
    ~OOSRec() override;

    OOSRowBuffer getSourceRow() const;
    OOSRowBuffer getTargetRow() const;
    // The row's bytes in place: what getSourceRow() or getTargetRow() views,
    // without making a view (the confirm step reads them several times a
    // record).
    OOSRowBytes getRowBytes(bool source) const;
    int64_t getTime() const;
    int32_t getOptype() const;
    int32_t getStatus() const;
    int32_t getReserved() const;
    uint8_t getFlag() const;

private:
    OOSRecImp& imp() const;
};

// "rows match", "missing update", "missing delete", "missing insert";
// "unknown optype" for any other value.
const char* optypeName(int32_t optype);
// "match", "update", "delete", "insert"; defined for 0 to 3 only.
const char* optypeShortName(int32_t optype);
