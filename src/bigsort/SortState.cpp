/*
 * Sorts the records of one definition inside a fixed block of memory, spilling sorted runs to
 * files when the block fills. submit pulls records through the get callback and copies them into
 * the block. When the next record will not fit, the block's records are sorted, on several threads
 * for large runs, and written to a new spill file, or appended to the previous one when they
 * continue its run. retrieve sorts what remains and hands it straight to the put callback, or,
 * once runs exist on disk, spills the rest, merges runs in passes until the read buffers can hold
 * them all, and delivers the final merge. Every merge, in memory or from files, goes through the
 * Merger heap.
 */
#include "bigsort/SortState.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace bigsort {

namespace {

// The spill writer's buffer at the end of the block. The constructor caps it at a quarter of the
// block.
const size_t IO_BUFFER_BYTES = 256 * 1024;
const size_t READ_BUFFER_BYTES = 128 * 1024; // holds two of the largest records
// The thread count is also held to the hardware count when that is smaller.
const size_t MAX_THREADS = 8;
// Each part gets at least this many records, so a run below 32768 records sorts as a single part.
const size_t MIN_RECORDS_PER_THREAD = 16384;
const size_t LENGTH_BYTES = sizeof(int16_t);
// One index entry and one merged-order entry for each record, reserved by addRecords.
const size_t POINTERS_PER_RECORD = 2;
// Splitter candidates drawn from each sorted part in mergeParts.
const size_t SAMPLES_PER_PART = 64;

// Length of the row image alone, which is what the compare function receives as a record's length.
size_t lengthOf(const char* record)
{
    return recordBytes(record) - LENGTH_BYTES;
}

} // namespace

// One input of a merge: a sorted range of record pointers in memory, or a
// spilled run read through its reader.
struct SortState::Source {
    // A memory source walks [next, end). A file source leaves these null and reads through reader
    // instead.
    const char** next = nullptr;
    const char** end = nullptr;
    SpillReader* reader = nullptr;
    const char* current = nullptr;

    // Sets current to the next record, or to null once the source is exhausted. Returns false only
    // when a spill read fails, with the reason in errorText.
    bool advance(std::string* errorText)
    {
        if (!reader) {
            current = next < end ? *next++ : nullptr;
            return true;
        }
        if (!reader->advance(errorText))
            return false;
        current = reader->current();
        return true;
    }
};

// A binary heap of the sources that still have a record, smallest on top.
class SortState::Merger {
public:
    Merger(std::vector<Source>& sources, BigSortCompareFunction compare, void* slot)
        : sources_(sources), compare_(compare), slot_(slot)
    {
        heap_.reserve(sources.size());
    }

    // Loads each source's first record and heaps the non-empty ones. A source that starts empty
    // never enters the heap, so top is null at once when every source is empty.
    bool start(std::string* errorText)
    {
        for (size_t i = 0; i < sources_.size(); ++i) {
            if (!sources_[i].advance(errorText))
                return false;
            if (sources_[i].current) {
                heap_.push_back(i);
                siftUp(heap_.size() - 1);
            }
        }
        return true;
    }
    const char* top() const { return heap_.empty() ? nullptr : sources_[heap_[0]].current; }
    // Moves past the top record.
    bool pop(std::string* errorText)
    {
        // Only the top source changes, so one sift down restores the heap. An exhausted source is
        // replaced by the last heap entry; with one entry left, that empties the heap and the sift
        // is skipped.
        Source& source = sources_[heap_[0]];
        if (!source.advance(errorText))
            return false;
        if (!source.current) {
            heap_[0] = heap_.back();
            heap_.pop_back();
        }
        if (!heap_.empty())
            siftDown(0);
        return true;
    }

private:
    // The compare function gets the row images past their length prefix, with the second record's
    // length before the first's, as the callback type orders them.
    bool less(size_t a, size_t b) const
    {
        const char* first = sources_[a].current;
        const char* second = sources_[b].current;
        return compare_(first + LENGTH_BYTES, second + LENGTH_BYTES, static_cast<int>(lengthOf(second)),
                        static_cast<int>(lengthOf(first)), slot_) < 0;
    }
    // Moves an entry up while it sorts before its parent; the parent of slot i is (i-1)/2.
    void siftUp(size_t at)
    {
        while (at > 0) {
            size_t parent = (at - 1) / 2;
            if (!less(heap_[at], heap_[parent]))
                return;
            std::swap(heap_[at], heap_[parent]);
            at = parent;
        }
    }
    // Moves an entry down to the smaller of its children at 2i+1 and 2i+2 until neither sorts
    // before it.
    void siftDown(size_t at)
    {
        for (;;) {
            size_t smallest = at;
            size_t left = 2 * at + 1;
            size_t right = left + 1;
            if (left < heap_.size() && less(heap_[left], heap_[smallest]))
                smallest = left;
            if (right < heap_.size() && less(heap_[right], heap_[smallest]))
                smallest = right;
            if (smallest == at)
                return;
            std::swap(heap_[at], heap_[smallest]);
            at = smallest;
        }
    }

    std::vector<Source>& sources_;
    BigSortCompareFunction compare_;
    void* slot_;
    std::vector<size_t> heap_;
};

SortState::SortState(BigSortDefinition* definition, BigSortCompareFunction compare, void* slot, char* memory,
                     size_t memoryBytes)
    : definition_(definition), compare_(compare), slot_(slot), memory_(memory), memoryBytes_(memoryBytes),
      megabytes_(definition->memoryMegabytes), started_(std::chrono::steady_clock::now())
{
    // The count is clamped to 0..100, and a null entry becomes an empty string.
    int32_t count = std::min(std::max(definition->directoryCount, 0), BIGSORT_MAX_DIRECTORIES);
    for (int32_t i = 0; i < count; ++i)
        directories_.push_back(definition->directories[i] ? definition->directories[i] : "");
    // Example: a 1 MB block keeps 262144 bytes for I/O and 786432 for records, and a 64 MB block
    // keeps 262144 and 66846720. Rounding down to 8 keeps the pointer area aligned.
    size_t ioBytes = std::min(IO_BUFFER_BYTES, memoryBytes / 4);
    dataLimit_ = (memoryBytes - ioBytes) & ~static_cast<size_t>(7);
    unsigned hardware = std::thread::hardware_concurrency();
    // hardware_concurrency may report 0, which is taken as 1.
    threads_ = static_cast<unsigned>(std::min<size_t>(MAX_THREADS, hardware ? hardware : 1));
}

SortState::~SortState()
{
    // The state owns the block that define allocated with malloc.
    free(memory_);
}

// Returns false so that callers can report and fail in one statement.
bool SortState::fail(int code, const std::string& text)
{
    if (definition_->error)
        definition_->error(definition_, code, text.c_str());
    return false;
}

bool SortState::submit()
{
    if (!definition_->get)
        return fail(ERROR_CALLBACK, "the sort definition has no get callback");
    for (;;) {
        // Length and cursor are reset before each call, so a callback that adds nothing ends the
        // input with length 0.
        definition_->records.length = 0;
        definition_->records.cursor = 0;
        if (!definition_->get(definition_))
            return fail(ERROR_CALLBACK, "the get callback failed");
        const BigSortRecordBuffer& records = definition_->records;
        if (records.length <= 0)
            return true;
        if (!records.data || records.length > records.capacity)
            return fail(ERROR_CALLBACK, "the get callback returned a record buffer longer than its capacity");
        if (!addRecords(records))
            return false;
    }
}

bool SortState::addRecords(const BigSortRecordBuffer& records)
{
    size_t at = 0;
    size_t total = static_cast<size_t>(records.length);
    while (at < total) {
        int16_t length;
        if (total - at < LENGTH_BYTES)
            return fail(ERROR_GENERAL, "the record buffer ends inside a record length");
        // memcpy reads the host-order length without relying on the buffer's alignment.
        memcpy(&length, records.data + at, LENGTH_BYTES);
        size_t bytes = LENGTH_BYTES + static_cast<size_t>(length);
        // A negative length is refused. The largest allowed, 32767, makes a 32769-byte record.
        if (length < 0 || bytes > total - at)
            return fail(ERROR_GENERAL, "a record length in the record buffer is negative or passes its end");
        // A record takes its bytes (kept 8-aligned for the pointer area) and
        // two pointers: its place in the index, and one in the merged order.
        size_t aligned = (bytes + 7) & ~static_cast<size_t>(7);
        // Example: a 100-byte row takes 102 bytes, 104 once aligned, plus 16 bytes of pointers on
        // a 64-bit build. The check counts pointers for every record held and for the new one.
        if (dataUsed_ + aligned + (count_ + 1) * POINTERS_PER_RECORD * sizeof(char*) > dataLimit_) {
            // With nothing to spill, the single record alone overflows the block.
            if (count_ == 0)
                return fail(ERROR_MEMORY, "a record does not fit the sort memory");
            if (!spillMemoryRun())
                return false;
        }
        char* copy = memory_ + dataUsed_;
        memcpy(copy, records.data + at, bytes);
        dataUsed_ += aligned;
        ++count_;
        // After the count grows, slot 0 of the index is the newest record, which is why
        // sortMemoryRun finds ordered input as a descending index.
        recordIndex()[0] = copy;
        // records_ counts every record of the whole sort for statistics; count_ counts only those
        // in the block now.
        ++records_;
        at += bytes;
    }
    return true;
}

void SortState::sortMemoryRun(std::vector<Source>* sources)
{
    const char** index = recordIndex();
    // Copying compare and slot lets the lambda go to helper threads without this.
    BigSortCompareFunction compare = compare_;
    void* slot = slot_;
    auto less = [compare, slot](const char* first, const char* second) {
        return compare(first + LENGTH_BYTES, second + LENGTH_BYTES, static_cast<int>(lengthOf(second)),
                       static_cast<int>(lengthOf(first)), slot) < 0;
    };
    sources->clear();
    // Input that arrives in order (a table read along its key) needs no sort:
    // one pass of compares finds it. The index holds the newest record first,
    // so ordered input shows as a descending index. Unordered input fails the
    // check within its first few records.
    auto greater = [&less](const char* first, const char* second) { return less(second, first); };
    // Example: keys that arrive as 1, 2, 3 sit in the index as 3, 2, 1. The ascending check fails
    // at the first pair, the descending one passes, and the reverse restores 1, 2, 3. Equal
    // neighbours pass both checks.
    const bool ascending = std::is_sorted(index, index + count_, less);
    if (ascending || std::is_sorted(index, index + count_, greater)) {
        if (!ascending)
            std::reverse(index, index + count_);
        Source source;
        source.next = index;
        source.end = index + count_;
        sources->push_back(source);
        return;
    }
    // Example: with 8 threads and 50000 records, 50000/16384 is 3, giving parts [0,16666),
    // [16666,33333) and [33333,50000).
    size_t parts = std::max<size_t>(1, std::min<size_t>(threads_, count_ / MIN_RECORDS_PER_THREAD));
    std::vector<std::thread> helpers;
    for (size_t part = 0; part < parts; ++part) {
        Source source;
        source.next = index + count_ * part / parts;
        source.end = index + count_ * (part + 1) / parts;
        sources->push_back(source);
    }
    // The first slice is sorted on the calling thread; a helper that cannot start leaves
    // its slice to the calling thread as well.
    std::vector<bool> sortedByHelper(parts, false);
    for (size_t part = 1; part < parts; ++part) {
        const char** first = (*sources)[part].next;
        const char** last = (*sources)[part].end;
        try {
            // The thread copies the bounds and less. std::thread throws std::system_error, an
            // std::exception, when it cannot start.
            helpers.emplace_back([first, last, less] { std::sort(first, last, less); });
            sortedByHelper[part] = true;
        } catch (const std::exception&) { }
    }
    for (size_t part = 0; part < parts; ++part)
        if (!sortedByHelper[part])
            std::sort((*sources)[part].next, (*sources)[part].end, less);
    // Every helper is joined before the sorted parts are read.
    for (std::thread& helper : helpers)
        helper.join();
    // A single part is already the whole sorted run; several parts are merged into one array.
    if (parts > 1)
        mergeParts(sources);
}

// Merges the sorted parts on several threads into the pointer area behind the
// records, so that what follows (delivery or a spill) walks one sorted array
// without comparing. Splitter records sampled from every part cut the key
// range into one slice per thread; each part contributes, to slice t, its
// records above splitter t-1 and not above splitter t.
void SortState::mergeParts(std::vector<Source>* sources)
{
    const size_t parts = sources->size();
    BigSortCompareFunction compare = compare_;
    void* slot = slot_;
    auto less = [compare, slot](const char* first, const char* second) {
        return compare(first + LENGTH_BYTES, second + LENGTH_BYTES, static_cast<int>(lengthOf(second)),
                       static_cast<int>(lengthOf(first)), slot) < 0;
    };
    std::vector<const char*> sample;
    for (const Source& part : *sources) {
        size_t size = static_cast<size_t>(part.end - part.next);
        // Samples sit at size*i/65 for i from 1 to 64, skipping the ends; an empty part adds none.
        for (size_t i = 1; i <= SAMPLES_PER_PART && size > 0; ++i)
            sample.push_back(part.next[size * i / (SAMPLES_PER_PART + 1)]);
    }
    std::sort(sample.begin(), sample.end(), less);
    const size_t slices = parts;
    std::vector<const char*> splitters;
    // Example: three parts give 192 samples, with splitters at samples 64 and 128.
    for (size_t t = 1; t < slices; ++t)
        splitters.push_back(sample[sample.size() * t / slices]);
    // bounds[t][p]: where slice t begins in part p; slice t ends where t+1 begins.
    std::vector<std::vector<const char**>> bounds(slices + 1, std::vector<const char**>(parts));
    for (size_t p = 0; p < parts; ++p) {
        bounds[0][p] = (*sources)[p].next;
        bounds[slices][p] = (*sources)[p].end;
        for (size_t t = 1; t < slices; ++t)
            bounds[t][p] = std::upper_bound(bounds[t - 1][p], (*sources)[p].end, splitters[t - 1], less);
    }
    // The merged order is written from the end of the records, into the room addRecords reserved
    // for each record.
    const char** merged = reinterpret_cast<const char**>(memory_ + dataUsed_);
    std::vector<size_t> offsets(slices + 1, 0);
    for (size_t t = 0; t < slices; ++t) {
        // offsets is a running sum of slice sizes, so each slice writes its own stretch of merged
        // and threads never overlap.
        offsets[t + 1] = offsets[t];
        for (size_t p = 0; p < parts; ++p)
            offsets[t + 1] += static_cast<size_t>(bounds[t + 1][p] - bounds[t][p]);
    }
    auto mergeSlice = [&](size_t t) {
        std::vector<Source> inputs(parts);
        for (size_t p = 0; p < parts; ++p) {
            inputs[p].next = bounds[t][p];
            inputs[p].end = bounds[t + 1][p];
        }
        std::string unused; // memory sources cannot fail
        Merger merger(inputs, compare, slot);
        merger.start(&unused);
        const char** out = merged + offsets[t];
        for (const char* record = merger.top(); record; record = merger.top()) {
            *out++ = record;
            merger.pop(&unused);
        }
    };
    std::vector<std::thread> helpers;
    std::vector<bool> mergedByHelper(slices, false);
    // Slice 0, and any slice whose thread cannot start, is merged on the calling thread.
    for (size_t t = 1; t < slices; ++t) {
        try {
            helpers.emplace_back(mergeSlice, t);
            mergedByHelper[t] = true;
        } catch (const std::exception&) { }
    }
    for (size_t t = 0; t < slices; ++t)
        if (!mergedByHelper[t])
            mergeSlice(t);
    for (std::thread& helper : helpers)
        helper.join();
    // From here on, one memory source covers the whole merged array for spillMemoryRun or deliver.
    sources->resize(1);
    (*sources)[0].next = merged;
    (*sources)[0].end = merged + count_;
    (*sources)[0].reader = nullptr;
    (*sources)[0].current = nullptr;
}

std::unique_ptr<SpillFile> SortState::newSpillFile()
{
    std::string directory;
    // Directories are used in turn: with three given, files go to the first, second, third, then
    // the first again. With none, create gets an empty directory string.
    if (!directories_.empty()) {
        directory = directories_[nextDirectory_];
        nextDirectory_ = (nextDirectory_ + 1) % directories_.size();
    }
    std::unique_ptr<SpillFile> file(new SpillFile);
    std::string errorText;
    if (!file->create(directory, &errorText)) {
        // The file-open callback receives the directory, then the error callback receives the
        // reason.
        if (definition_->fileOpenError)
            definition_->fileOpenError(nullptr, directory.c_str());
        fail(ERROR_IO, errorText);
        return nullptr;
    }
    return file;
}

bool SortState::mergeInto(std::vector<Source>& sources, SpillWriter* writer)
{
    std::string errorText;
    Merger merger(sources, compare_, slot_);
    if (!merger.start(&errorText))
        return fail(ERROR_IO, errorText);
    for (const char* record = merger.top(); record; record = merger.top()) {
        // Each record is written with its length prefix, and a write or read failure stops the
        // merge.
        if (!writer->put(record, recordBytes(record), &errorText) || !merger.pop(&errorText))
            return fail(ERROR_IO, errorText);
    }
    // flush writes out what remains in the writer's buffer.
    if (!writer->flush(&errorText))
        return fail(ERROR_IO, errorText);
    return true;
}

bool SortState::spillMemoryRun()
{
    std::vector<Source> sources;
    sortMemoryRun(&sources);
    // A sorted run is one range of pointers. When it starts at or after the
    // last record of the run spilled before, it continues that run in the same
    // file: input in order then makes one run, and the merge has nothing to do.
    const Source& run = sources[0];
    // compare_ gets the new run's first record first and the last spilled record second. A result
    // of 0 or more means no record of the run sorts before the file's end; for example, a file
    // ending at key 500 takes a run starting at 501.
    const bool continues = !runs_.empty() && sources.size() == 1 && run.next < run.end && !lastSpilled_.empty() &&
                           compare_(*run.next + LENGTH_BYTES, lastSpilled_.data() + LENGTH_BYTES,
                                    static_cast<int>(lastSpilled_.size() - LENGTH_BYTES),
                                    static_cast<int>(lengthOf(*run.next)), slot_) >= 0;
    std::unique_ptr<SpillFile> file;
    if (!continues) {
        file = newSpillFile();
        if (!file)
            return false;
    }
    // The last record of the run, kept for the next run's check: the memory
    // it lies in is reused at once. At most one record (32 KB).
    if (sources.size() == 1 && run.next < run.end)
        lastSpilled_.assign(run.end[-1], recordBytes(run.end[-1]));
    else
        lastSpilled_.clear();
    // Appending goes to the newest file, the one the previous spill wrote.
    SpillFile* target = continues ? runs_.back().get() : file.get();
    const uint64_t sizeBefore = target->size();
    // The writer's buffer is the I/O area past dataLimit_, so writing never touches the records
    // and pointers being merged.
    SpillWriter writer(target, memory_ + dataLimit_, memoryBytes_ - dataLimit_);
    if (!mergeInto(sources, &writer))
        return false;
    // Only the bytes this spill added are counted, so appended files are not counted twice.
    bytesSpilled_ += target->size() - sizeBefore;
    // This counts each spill, including one appended to the previous file.
    ++spilledRuns_;
    if (file)
        runs_.push_back(std::move(file));
    // The block is empty again, since its records now live in a file.
    dataUsed_ = 0;
    count_ = 0;
    return true;
}

bool SortState::openReaders(size_t first, size_t count, size_t readBuffer, std::vector<Source>* sources,
                            std::vector<std::unique_ptr<SpillReader>>* readers)
{
    sources->clear();
    readers->clear();
    for (size_t i = 0; i < count; ++i) {
        // Reader i uses the i-th read buffer from the start of the block. This is possible because
        // retrieve spilled every record first.
        readers->emplace_back(new SpillReader(runs_[first + i].get(), memory_ + i * readBuffer, readBuffer));
        Source source;
        source.reader = readers->back().get();
        sources->push_back(source);
    }
    return true;
}

bool SortState::mergeSpilledRuns(size_t fanIn)
{
    // Merge the oldest runs into one new run until one pass can take them all.
    while (runs_.size() > fanIn) {
        std::unique_ptr<SpillFile> file = newSpillFile();
        if (!file)
            return false;
        // fanIn-1 readers and one writer share the block. Example: a 1 MB block has 8 buffers, so
        // 20 runs shrink to 14, then 8, after which the final merge reads all 8.
        size_t take = std::min(fanIn - 1, runs_.size());
        std::vector<Source> sources;
        std::vector<std::unique_ptr<SpillReader>> readers;
        openReaders(0, take, READ_BUFFER_BYTES, &sources, &readers);
        SpillWriter writer(file.get(), memory_ + take * READ_BUFFER_BYTES, READ_BUFFER_BYTES);
        if (!mergeInto(sources, &writer))
            return false;
        bytesSpilled_ += file->size();
        // The merged runs leave the front and the new run joins the end, so the oldest runs are
        // merged first.
        runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(take));
        runs_.push_back(std::move(file));
    }
    return true;
}

bool SortState::deliver(std::vector<Source>& sources)
{
    BigSortRecordBuffer& out = definition_->records;
    if (!definition_->put)
        return fail(ERROR_CALLBACK, "the sort definition has no put callback");
    if (!out.data || out.capacity <= 0)
        return fail(ERROR_CALLBACK, "the record buffer has no room");
    const size_t capacity = static_cast<size_t>(out.capacity);
    std::string errorText;
    Merger merger(sources, compare_, slot_);
    if (!merger.start(&errorText))
        return fail(ERROR_IO, errorText);
    out.length = 0;
    out.cursor = 0;
    for (const char* record = merger.top(); record; record = merger.top()) {
        size_t bytes = recordBytes(record);
        // A record larger than the whole buffer could never be handed over.
        if (bytes > capacity)
            return fail(ERROR_GENERAL, "a record is longer than the record buffer's capacity");
        // Example: with a capacity of 100 and 40-byte records, two records fill 80 bytes and a
        // third would need 120. The buffer goes to put first and the third record starts it
        // afresh.
        if (static_cast<size_t>(out.length) + bytes > capacity) {
            out.cursor = 0;
            if (!definition_->put(definition_))
                return fail(ERROR_CALLBACK, "the put callback failed");
            out.length = 0;
            out.cursor = 0;
        }
        memcpy(out.data + out.length, record, bytes);
        out.length += static_cast<int32_t>(bytes);
        if (!merger.pop(&errorText))
            return fail(ERROR_IO, errorText);
    }
    // Hands over whatever the last records left in the buffer.
    if (out.length > 0) {
        out.cursor = 0;
        if (!definition_->put(definition_))
            return fail(ERROR_CALLBACK, "the put callback failed");
    }
    // The sort time is fixed before the closing put, and statistics reports it from then on.
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    out.length = 0;
    out.cursor = 0;
    // A put with length 0 marks the end of the output.
    if (!definition_->put(definition_))
        return fail(ERROR_CALLBACK, "the put callback failed at the end of the output");
    return true;
}

bool SortState::retrieve()
{
    std::vector<Source> sources;
    // When nothing was spilled, the block is sorted and delivered without files.
    if (runs_.empty()) {
        sortMemoryRun(&sources);
        return deliver(sources);
    }
    // With runs on disk the memory is needed for read buffers: spill the last
    // run too, then merge in as many passes as the read buffers require.
    if (count_ > 0 && !spillMemoryRun())
        return false;
    // Example: a 64 MB block holds 512 read buffers of 128 KB, so up to 512 runs merge in the
    // final pass.
    size_t slots = memoryBytes_ / READ_BUFFER_BYTES;
    if (!mergeSpilledRuns(slots))
        return false;
    std::vector<std::unique_ptr<SpillReader>> readers;
    openReaders(0, runs_.size(), READ_BUFFER_BYTES, &sources, &readers);
    if (!deliver(sources))
        return false;
    // The spilled runs are dropped once delivered; the state stays registered until cleanup.
    runs_.clear();
    return true;
}

const char* SortState::statistics()
{
    // Until delivery ends, this is the time elapsed since the state was made.
    double seconds =
        seconds_ > 0 ? seconds_ : std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    char text[256];
    snprintf(text, sizeof text,
             "records sorted: %" PRIu64 ", runs spilled: %" PRIu64 ", bytes spilled: %" PRIu64 ", seconds: %.3f",
             records_, spilledRuns_, bytesSpilled_, seconds);
    // The text is kept in the state, so the returned pointer stays good until the next call or
    // until the state is removed.
    statisticsText_ = text;
    return statisticsText_.c_str();
}

} // namespace bigsort
