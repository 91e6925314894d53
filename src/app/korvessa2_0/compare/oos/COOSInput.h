#pragma once
// A source of out-of-sync records. The consumer calls read until it gets a
// record whose flag is set and does not treat that record as data; read
// blocks until a record is there, isReady tells whether one is there now
// (a consumer with work in hand reads on only when it is), waitReady waits
// a short time for several (a consumer that lets records gather before it
// hands them on). open and close answer true and readHeader
// an empty header unless the variant reads a file. The last error text is
// kept for the variant that fails. Copies share one source; a COOSInput can
// be made as a copy of any variant. Variants: COOSQueueInput and the
// out-of-sync file's source.
#include <cstddef>
#include <string>

#include "app/korvessa2_0/compare/oos/COOSInputFileHeader.h"
#include "app/korvessa2_0/engine/OOSRec.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

class COOSInputImp : public RWBodyBase {
public:
    virtual bool open() { return true; }
    virtual bool close() { return true; }
    virtual COOSInputFileHeader readHeader() { return COOSInputFileHeader(); }
    virtual OOSRec read() = 0;
    // Whether read answers without waiting; a file always does.
    virtual bool isReady() { return true; }
    // Whether count records (or the end) can be read without waiting;
    // waits for that at most milliseconds. A file always answers true.
    virtual bool waitReady(size_t /*count*/, unsigned long /*milliseconds*/) { return true; }

    int getErrorCode() const { return errorCode_; }
    std::string getErrorText() const { return errorText_; }

protected:
    void setError(int code, const std::string& text)
    {
        errorCode_ = code;
        errorText_ = text;
    }

private:
    int errorCode_ = 0;
    std::string errorText_;
};

class COOSInput : public RWHandleBase {
public:
    COOSInput(const COOSInput& other) = default;
    COOSInput& operator=(const COOSInput& other) = default;
    ~COOSInput() override = default;

    virtual OOSRec read() { return imp().read(); }
    virtual bool isReady() { return imp().isReady(); }
    virtual bool waitReady(size_t count, unsigned long milliseconds) { return imp().waitReady(count, milliseconds); }
    virtual bool open() { return imp().open(); }
    virtual bool close() { return imp().close(); }
    virtual COOSInputFileHeader readHeader() { return imp().readHeader(); }

    int getErrorCode() const { return imp().getErrorCode(); }
    std::string getErrorText() const { return imp().getErrorText(); }

protected:
    explicit COOSInput(COOSInputImp* body) : RWHandleBase(body) { }
    COOSInputImp& imp() const { return static_cast<COOSInputImp&>(body()); }
};
