#pragma once
// Where an output file of the server lies under the data directory:
// data[/level1/level2/run[/level3]]/file[.ext]. Names are made file-safe and
// file names are cut to keep the path within 254 characters.

#include <cstdint>
#include <string>

#include "app/korvessa2_0/run/RunID.h"
#include "platform/kit/RWHandleBase.h"

class HierarchyImp;

class Hierarchy : public RWHandleBase {
public:
    // Longest path an output file may have.
    static const int MAX_PATH_LENGTH = 254;

    Hierarchy(const std::string& level1, const std::string& level2, const RunID& runId, const std::string& level3,
              const std::string& fileName, const std::string& extension, int32_t number);
    ~Hierarchy() override;

    // Creates the data directory and each non-empty level in turn; false with
    // getLastError set when one cannot be created.
    bool createDirectories();
    std::string getDirectory() const;
    // Empty when there is no file name.
    std::string getFilePath() const;
    std::string getFileName() const;
    std::string getLastError() const;

    void setLevel3(const std::string& level3);
    void setFileName(const std::string& fileName);
    void setExtension(const std::string& extension);
    // A job run id of 0 leaves the run level unchanged.
    void setRunId(const RunID& runId);

    // The text with every character that is unsafe in a file name replaced by
    // '_'; "." and ".." become "_" and "__".
    static std::string makeFileSafe(const std::string& text);

private:
    HierarchyImp& imp() const;
};
