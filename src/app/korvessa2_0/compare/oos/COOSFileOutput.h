#pragma once
// The out-of-sync file's record sink (format in OOSFileWriter.h). Order of
// use: open, writePad, writeTableMetadata for the source and then the
// target, writeComparePairInfo, write per record (never the end record),
// close. What is written is gathered in a 64 KB buffer and reaches the file,
// in the same order, when the buffer fills, on flush and on close, so the
// file is complete up to the last flush (or close) that answered true; a
// write whose turn filled the buffer answers for that write.
//
// Each write operation first passes a cancellation point. A failed file call
// keeps its system error number and text (getErrorCode, getErrorText),
// writes nothing more and answers false. Without an open file every write
// operation writes nothing and answers true. With delete-on-close the file is
// removed when the last copy of the sink goes, also after a good close.
// Copies share one sink; one thread at a time.
#include <string>

#include "app/korvessa2_0/compare/PairRunContext.h"
#include "app/korvessa2_0/compare/oos/COOSOutput.h"
#include "app/korvessa2_0/compare/oos/OOSFileWriter.h"
#include "app/korvessa2_0/compare/oos/OOSStatusHeader.h"

class TableInfo;

class COOSFileOutputImp : public COOSOutputImp {
public:
    COOSFileOutputImp(const std::string& path, bool deleteOnClose);
    ~COOSFileOutputImp() override;

    bool open();
    bool openPrivate();
    bool close();
    bool flush();
    bool writePad();
    bool writeTableMetadata(const PairRunContext& workItem, const TableInfo& table);
    bool writeComparePairInfo(const PairRunContext& workItem);
    bool write(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
               const RowBuffer& target, uint8_t flag) override;
    const std::string& getPath() const { return path_; }

private:
    bool done(int error);
    bool writeDocument(const std::string& text);

    std::string path_;
    bool deleteOnClose_;
    OOSFileWriter writer_;
};

class COOSFileOutput : public COOSOutput {
public:
    COOSFileOutput(const std::string& path, bool deleteOnClose);

    // Creates the file, or truncates it. An empty path: false, no error.
    bool open();
    // For a private spool: removes whatever is at the path, then creates the
    // file exclusively, readable by the owner only.
    bool openPrivate();
    // Writes what is gathered, then closes; true when a file was open (a
    // failed write or close leaves its error).
    bool close();
    // Writes what is gathered; false with the error left when it failed.
    bool flush();
    bool writePad(const OOSStatusHeader& header);
    bool writeTableMetadata(const PairRunContext& workItem, const TableInfo& table);
    bool writeComparePairInfo(const PairRunContext& workItem);
    bool write(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
               const RowBuffer& target, uint8_t flag) override;
    std::string getPath() const;

private:
    COOSFileOutputImp& fileImp() const { return static_cast<COOSFileOutputImp&>(imp()); }
};
