#pragma once
// The state of one sort of the library: its memory, the runs it spilled and
// its figures. Submit copies records into the memory until it is full, then
// sorts that run on several threads (each calling the compare function at
// once) and spills it; retrieve merges what is in memory and on disk and fills
// the caller's record buffer. One call at a time works on a state.
//
// Memory: one block of the definition's megabytes, split into
//   [ record bytes, growing up ... free ... record pointers, growing down | I/O buffer ]
// where the free part always keeps one more pointer per record: the sorted
// parts of a run are merged into it on several threads. So a run never needs
// more than the block; during the merge of spilled runs the whole block
// becomes read buffers.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bigsort/BigSortApi.h"
#include "bigsort/SpillFile.h"

namespace bigsort {

// Error codes the library reports through the error callback.
enum ErrorCode {
    ERROR_GENERAL = -1,
    ERROR_IO = -2,
    ERROR_CALLBACK = -3,
    ERROR_MEMORY = -90,
};

class SortState {
public:
    // Takes the memory block (made with malloc, freed by the state).
    SortState(BigSortDefinition* definition, BigSortCompareFunction compare, void* slot, char* memory,
              size_t memoryBytes);
    ~SortState();
    SortState(const SortState&) = delete;
    SortState& operator=(const SortState&) = delete;

    // Each reports a failure through the definition's error callback (on the
    // calling thread) and answers false.
    bool submit();
    bool retrieve();
    // The figures as text, kept by the state until it goes.
    const char* statistics();
    size_t memoryBytes() const { return memoryBytes_; }
    int32_t megabytes() const { return megabytes_; }

    // Smallest sort memory the library accepts.
    static const size_t MINIMUM_MEMORY = 1u << 20;

private:
    struct Source;
    class Merger;

    bool fail(int code, const std::string& text);
    bool addRecords(const BigSortRecordBuffer& records);
    bool spillMemoryRun();
    void sortMemoryRun(std::vector<Source>* sources);
    void mergeParts(std::vector<Source>* sources);
    bool mergeInto(std::vector<Source>& sources, SpillWriter* writer);
    bool deliver(std::vector<Source>& sources);
    bool mergeSpilledRuns(size_t fanIn);
    bool openReaders(size_t first, size_t count, size_t readBuffer, std::vector<Source>* sources,
                     std::vector<std::unique_ptr<SpillReader>>* readers);
    const char** recordIndex() const { return reinterpret_cast<const char**>(memory_ + dataLimit_) - count_; }
    std::unique_ptr<SpillFile> newSpillFile();

    BigSortDefinition* definition_;
    BigSortCompareFunction compare_;
    void* slot_;
    std::vector<std::string> directories_;
    size_t nextDirectory_ = 0;
    char* memory_;
    size_t memoryBytes_;
    int32_t megabytes_;
    size_t dataLimit_; // end of the record area; the I/O buffer follows
    size_t dataUsed_ = 0;
    size_t count_ = 0; // records in memory
    std::vector<std::unique_ptr<SpillFile>> runs_;
    std::string lastSpilled_; // the last record of the last run spilled
    unsigned threads_;

    uint64_t records_ = 0;
    uint64_t spilledRuns_ = 0;
    uint64_t bytesSpilled_ = 0;
    std::chrono::steady_clock::time_point started_;
    double seconds_ = 0;
    std::string statisticsText_;
};

} // namespace bigsort
