#pragma once
// The out-of-sync file's record source (format in OOSFileReader.h). Order of
// use: open (which moves past the status area), readHeader, read until a
// record with the end flag, close. A failed file call keeps its error; a
// damaged record ends the reading with "Unexpected end of file.". Copies
// share one source; one thread at a time.
#include <string>

#include "app/korvessa2_0/compare/oos/COOSInput.h"
#include "app/korvessa2_0/compare/oos/OOSFileReader.h"

class COOSFileInputImp : public COOSInputImp {
public:
    explicit COOSFileInputImp(const std::string& path) : path_(path) { }

    bool open() override;
    bool close() override;
    COOSInputFileHeader readHeader() override;
    OOSRec read() override;

private:
    void takeError();

    std::string path_;
    OOSFileReader reader_;
};

class COOSFileInput : public COOSInput {
public:
    explicit COOSFileInput(const std::string& path);
};
