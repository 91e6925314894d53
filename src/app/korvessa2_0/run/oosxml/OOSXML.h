#pragma once
// Exports the out-of-sync file of one compare pair's run as XML: a control
// file "<directory>/<base>.oosxml" that sums the export up (totals per kind
// of difference, the file's three header documents, the differences per
// column pair, the list of chunk files) and chunk files "<directory>/<base>.0",
// ".1", ... holding at most chunkSize records each.
//
// One object serves one export, on the caller's thread, without locks:
//
//   OOSXML xml(oosFile, directory, baseName, 500);
//   int64_t records = xml.generate();
//   if (records < 0) report(xml.getStatus(), xml.getErrorText());
//
// generate answers the number of records exported, or -1 after a failure:
// status 2 for an output failure (error texts "No output directory",
// "No output file name", "Invalid output file name", "Invalid chunk size N",
// "OS file error:" and the system's text) and 3 for an input failure ("No file
// specified", the out-of-sync file reader's text, "OOS file is corrupt: " and
// the reason). Checks of the arguments fail before any file is touched. The
// control file is created at once and stays empty until every chunk file is
// written, so a reader that finds it complete finds complete chunks.
// Copies share one export.
#include <cstdint>
#include <string>

#include "platform/kit/RWHandleBase.h"

class OOSXMLImp;

class OOSXML : public RWHandleBase {
public:
    // Only stores the arguments. baseName names the output files without
    // directory or extension; chunkSize must be 1 or more.
    OOSXML(const std::string& oosFile, const std::string& outputDirectory, const std::string& outputFileName,
           int32_t chunkSize);
    OOSXML(const OOSXML& other);
    OOSXML& operator=(const OOSXML& other);
    ~OOSXML() override;

    // Runs the export once; see above.
    int64_t generate();
    // 1 while no failure was recorded, 2 after an output failure, 3 after an
    // input failure.
    int32_t getStatus() const;
    std::string getErrorText() const;

private:
    OOSXMLImp& imp() const;
};
