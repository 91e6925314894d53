#pragma once
// A sink of out-of-sync records. The producer writes each record and then one
// more with the end-of-stream flag set; write answers true when the record
// was taken, and getCount counts the records taken (the end record too). A failed file call leaves its system error number and text in
// getErrorCode and getErrorText (0 and empty when none). Copies share one
// sink. Variants: COOSQueueOutput (an in-memory queue that a COOSQueueInput
// reads) and the out-of-sync file's sink.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/engine/RowBuffer.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

class COOSOutputImp : public RWBodyBase {
public:
    virtual bool write(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
                       const RowBuffer& target, uint8_t flag) = 0;

    int getErrorCode() const { return errorCode_; }
    std::string getErrorText() const { return errorText_; }
    uint64_t getCount() const { return count_; }

protected:
    // Called by write for each record taken.
    bool counted(bool taken)
    {
        if (taken)
            ++count_;
        return taken;
    }
    void setError(int code, const std::string& text)
    {
        errorCode_ = code;
        errorText_ = text;
    }

private:
    int errorCode_ = 0;
    std::string errorText_;
    uint64_t count_ = 0; // written by the one producer thread
};

class COOSOutput : public RWHandleBase {
public:
    ~COOSOutput() override = default;

    virtual bool write(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
                       const RowBuffer& target, uint8_t flag) = 0;

    int getErrorCode() const { return imp().getErrorCode(); }
    std::string getErrorText() const { return imp().getErrorText(); }
    // Records written so far; read by the producer, or by others after it ended.
    uint64_t getCount() const { return imp().getCount(); }

protected:
    explicit COOSOutput(COOSOutputImp* body) : RWHandleBase(body) { }
    COOSOutputImp& imp() const { return static_cast<COOSOutputImp&>(body()); }
};
