#pragma once
// The three header documents of an out-of-sync file as read back: the
// source and the target table metadata texts and the compare-pair document
// text, with an error flag for a header that could not be read. Copying and
// assigning share the body. Record sources that have no file answer an
// empty header.
#include <string>

#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

class COOSInputFileHeaderImp : public RWBodyBase {
public:
    std::string sourceMetadata;
    std::string targetMetadata;
    std::string comparePairInfo;
    bool error = false;
};

class COOSInputFileHeader : public RWHandleBase {
public:
    COOSInputFileHeader();
    COOSInputFileHeader(const COOSInputFileHeader& other) = default;
    COOSInputFileHeader& operator=(const COOSInputFileHeader& other) = default;
    virtual ~COOSInputFileHeader();

    // Each gives the text to read or assign.
    std::string& getSourceMetadata() const { return imp().sourceMetadata; }
    std::string& getTargetMetadata() const { return imp().targetMetadata; }
    std::string& getComparePairInfo() const { return imp().comparePairInfo; }
    void setError(bool error = true) { imp().error = error; }
    bool hasError() const { return imp().error; }

private:
    COOSInputFileHeaderImp& imp() const { return static_cast<COOSInputFileHeaderImp&>(body()); }
};
