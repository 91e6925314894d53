#pragma once
// The body of an out-of-sync XML export (see OOSXML.h). The element forms
// are in OOSXMLImp.cpp and OOSXMLColumns.cpp; every element is built as one
// string in a buffer kept between records and written with one write.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/korvessa/colcmp.h"
#include "app/korvessa2_0/compare/HashColumns.h"
#include "app/korvessa2_0/compare/RowComparator.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/engine/OOSRec.h"
#include "app/korvessa2_0/run/oosxml/OOSXMLChunkInfo.h"
#include "app/korvessa2_0/run/oosxml/OOSXMLColumnPair.h"
#include "platform/kit/RWBodyBase.h"

class COOSInput;

class OOSXMLImp : public RWBodyBase {
public:
    OOSXMLImp(const std::string& oosFile, const std::string& outputDirectory, const std::string& outputFileName,
              int32_t chunkSize);
    ~OOSXMLImp() override;
    OOSXMLImp(const OOSXMLImp&) = delete;
    OOSXMLImp& operator=(const OOSXMLImp&) = delete;

    int64_t generate();
    int32_t getStatus() const { return status_; }
    std::string getErrorText() const { return errorText_; }

private:
    // The steps of generate; each false after recording the failure.
    bool checkArguments();
    bool readLayout(COOSInput& input);
    bool exportRecords(COOSInput& input, int64_t& records);
    bool writeRecord(const OOSRec& record, int64_t n);
    bool startChunk();
    bool endChunk();
    bool writeControlFile();

    // Difference counts: the map's entries and, per record, the flags.
    void prepareColumnDiffs();
    void countColumnDiffs();
    bool writeColumnDiffs();
    bool writeColumnDiff(const std::string& sourceName, const std::string& targetName);

    // One side of a record: its row element with every column.
    bool writeSide(bool isSource, bool isUpdate);
    bool writeRowColumn(bool isSource, int position, bool isUpdate);
    bool writeHashColumn(bool isSource, size_t j, bool isUpdate);
    bool writeColumn(const std::string& name, const C_ColumnValue* value, int32_t compareType, bool hex, int diffFlag);

    // Writes text to file (status 2 with the system's text when short).
    bool write(FILE* file, const std::string& text);
    bool closeFile(FILE*& file);
    bool fail(int32_t status, const std::string& text);
    bool failOs(int error);
    std::string pathOf(const std::string& name) const;

    std::string oosFile_;
    std::string outputDirectory_;
    std::string outputFileName_;
    int32_t chunkSize_;
    int32_t status_ = 1;
    std::string errorText_;
    FILE* controlFile_ = nullptr;
    FILE* chunkFile_ = nullptr;
    std::map<OOSXMLColumnPair, uint64_t> columnDiffs_;
    int32_t diffFlagCount_ = 0;
    std::vector<unsigned char> diffFlags_;
    std::vector<OOSXMLChunkInfo> chunks_;
    uint64_t totalDeletes_ = 0;
    uint64_t totalInserts_ = 0;
    uint64_t totalUpdates_ = 0;
    uint64_t totalMatch_ = 0;

    // What generate reads and builds before the records.
    std::string metadata_[3];
    TableInfo source_{"source"};
    TableInfo target_{"target"};
    RowComparator layout_;
    HashColumns sourceHash_;
    HashColumns targetHash_;
    OOSXMLChunkInfo chunk_{"no-name"};
    int64_t chunkNumber_ = 0;
    std::string element_; // the element being built, reused
};
